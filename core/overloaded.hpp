// Overloaded{lambdas...}: one visitor for std::visit out of several lambdas.
#pragma once

namespace brumlet_core {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace brumlet_core

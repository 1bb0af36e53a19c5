// Where the recorder keeps its data, by the same rule as the recording
// programs: BRUMLET_HOME (a non-empty value, made absolute against the current
// directory), else $XDG_DATA_HOME/brumlet when that is absolute, else
// ~/.local/share/brumlet. Read from the environment at each call; any thread.
#pragma once

#include <QString>

namespace BrumletKit::DataDirectory {

QString path();

}  // namespace BrumletKit::DataDirectory

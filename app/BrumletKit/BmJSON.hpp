// The one way bm's JSON answers become records. Strict: a required key that
// is missing or null, a value of the wrong type (a string for a number, a
// fraction for an integer, a number outside the field's range, a word that is
// not one of a field's words) fails the whole answer, and one bad element
// fails the whole list. Optional fields take a missing key and null alike;
// unknown keys are ignored. Keys are matched after snake_case → lowerCamel
// conversion (convertKey). Pure functions; any thread.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <expected>
#include <string>
#include <string_view>

#include "BrumletKit/CommandInfo.hpp"
#include "BrumletKit/DoctorCheck.hpp"
#include "BrumletKit/SessionInfo.hpp"

namespace BrumletKit::BmJSON {

/// `bm --json config --init`'s answer.
struct ConfigFile {
  QString path;
  friend bool operator==(const ConfigFile&, const ConfigFile&) = default;
};

/// Decodes one answer of bm. T is one of CommandInfo, SessionInfo,
/// DoctorCheck, ConfigFile, a QList of the first three, or QStringList.
/// The error is the detail of what broke and where: "[2].status_text: missing".
template <class T>
std::expected<T, QString> decode(QByteArrayView json);

/// A JSON key as the field name it fills: each "_" removed and the letter
/// after it upper-cased; leading and trailing underscores stay.
std::string convertKey(std::string_view key);

}  // namespace BrumletKit::BmJSON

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
#include <optional>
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

/// decode's first try, for CommandInfo, SessionInfo and their lists: bm's
/// usual answers read in one pass. None for a text it leaves to
/// decodeDocument; what it gives is always what decodeDocument gives.
template <class T>
std::optional<T> decodeDirect(QByteArrayView json);

/// The answer read through a tree of the whole document: decode's answer
/// for every text decodeDirect does not take.
template <class T>
std::expected<T, QString> decodeDocument(QByteArrayView json);

/// A JSON key as the field name it fills: each "_" removed and the letter
/// after it upper-cased; leading and trailing underscores stay.
std::string convertKey(std::string_view key);

}  // namespace BrumletKit::BmJSON

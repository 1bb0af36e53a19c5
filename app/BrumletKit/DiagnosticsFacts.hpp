// What the diagnostics export gathered about the machine, the application and
// the bm tool, before it is rendered into the report (Diagnostics). Never
// holds command lines or command output. A plain value; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "BrumletKit/DoctorCheck.hpp"

namespace BrumletKit {

struct DiagnosticsFacts {
  /// One setting the user changed.
  struct Setting {
    QString key;
    QString value;
    friend bool operator==(const Setting&, const Setting&) = default;
  };
  /// Recorded terminal sessions: open now, and in all.
  struct Sessions {
    int open = 0;
    int total = 0;
    friend bool operator==(const Sessions&, const Sessions&) = default;
  };

  QString appVersion;
  QString system;
  QString hardware;
  QStringList languages;  ///< preferred first
  QList<Setting> settings;
  QStringList screens;
  std::optional<QString> bmVersion;  ///< absent: the tool was not found or did not answer
  QList<DoctorCheck> doctor;
  std::optional<Sessions> sessions;  ///< absent: the sessions query failed
  QStringList logLines;
  QStringList crashReports;  ///< file names put into the archive

  friend bool operator==(const DiagnosticsFacts&, const DiagnosticsFacts&) = default;
};

}  // namespace BrumletKit

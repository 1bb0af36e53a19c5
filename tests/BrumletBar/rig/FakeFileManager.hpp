// A desktop's file manager on the test's private session bus: it keeps the
// items it is asked to show (org.freedesktop.FileManager1.ShowItems). It sits
// on a bus connection of its own, so each call travels through the bus
// daemon as it would to a desktop's file manager.
//
// Main thread only: it answers while the main thread runs its events.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace brumlet_test {

class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

 public:
  FakeFileManager();
  ~FakeFileManager() override;

  /// The URI lists of every ShowItems call, oldest first.
  QList<QStringList> shown;

 public slots:
  void ShowItems(const QStringList& uris, const QString& startupId);

 private:
  QDBusConnection bus_;
};

}  // namespace brumlet_test

// Whether another process is writing the recorder's store right now, read
// from SQLite's own file locks without opening the database: in WAL mode a
// writer holds byte 120 of "db.sqlite-shm" (the write lock of the WAL-index
// file), in rollback mode the reserved byte 0x40000001 of "db.sqlite". While
// one is held, a recorder cannot store what it has seen and the newest rows
// bm reads may be a command behind. Only asks (F_GETLK); never takes a lock.
// Any thread.
#pragma once

#include <QString>

namespace BrumletKit::StoreWriter {

/// True while a process holds the store's write lock in `dataDir`; false
/// when none does or the files cannot be read (no store yet).
bool busy(const QString& dataDir);

/// The modification time of the `changed` stamp in `dataDir`, in
/// nanoseconds; 0 when it is missing.
qint64 changedStamp(const QString& dataDir);

}  // namespace BrumletKit::StoreWriter

// The program's answers to the stages' questions: the car's tables read from
// the table files the settings name, and the drive cycle read from the cycle
// files.
#pragma once

#include <memory>

#include "sim/state.h"

namespace kravelo {

class TableCache;

// The car of the table files that `cfg` names, at the moment of each question,
// relative names taken in `folder`. It keeps a reference to `cfg`. With
// `learnt` (a cache of the same folder), it starts from a copy of what
// that cache has learnt of the files (which spares a run of many reading and
// parsing again what the run before read; the answers are the same). Such a
// car, told to reload, checks each file at its next question (size,
// modification and change time, inode) and reads again only a file that
// changed.
std::shared_ptr<Car> MakeTableCar(const Settings& cfg, const Folder& folder,
                                  const TableCache* learnt = nullptr);
// What a car of MakeTableCar has learnt of its files so far, taken from it:
// the car starts afresh. Null for any other car.
std::unique_ptr<TableCache> TakeLearntTables(Car& car);
// The drive cycle of the cycle files (the reader state lives in Model::cyc).
std::shared_ptr<DriveCycle> MakeFileCycle();

// Gives the model the car of its table files and the drive cycle of its
// cycle files (Model::svc.Tables and Model::svc.Cycle), in the model's start
// folder (Model::svc.Dir, which is set before). The car reads the file names
// from the model's settings, so the model stays where it is.
// `learnt`: as for MakeTableCar.
void AttachFiles(Model& m, const TableCache* learnt = nullptr);

// The file name a setting holds, checked before the file is opened: a
// setting left empty (in the constants file or a snapshot) would otherwise
// name the folder its derivation leaves. Throws SettingError naming the
// constants file or snapshot it came from and the setting (`setting`, e.g.
// "Tforb").
const std::string& FileSetting(const Settings& c, const std::string& name, const char* setting);

// Forget every table file read so far: an edited table takes effect at the
// next lookup.
void InvalidateTables(Model& m);

// The program itself wrote a file (constants, snapshot, dump, a result file
// that is one of the tables): the very next table lookup sees it.
void NoteFileWritten(Model& m);

}  // namespace kravelo

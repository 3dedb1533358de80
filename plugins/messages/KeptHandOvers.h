#pragma once
// The Sends and Saves the messages window took from the MMS composer that
// no store and no phone holds yet. The composer ends as soon as the window
// holds a message, so each is kept in a file of its own in "MMSHandOver" of
// the user's private data folder (owner only) until a store or the phone
// holds it: a main program that ends before (killed, or the machine off)
// loses none, and the next one files them as drafts. A record names the
// composed message's copy in "MMSData" (a whole message: its receivers and
// subject in its header fields, its body after them) and says whether it
// was a Send or a Save, the SIM the settings chose and the store it was
// meant for. A record is read as input from outside: it names no file but
// one of "MMSData", and one that does not read is left as it is and named.
#include <string>
#include <vector>

#include "device/types/MecTypes.h"

namespace messages {

struct KeptHandOver {
  std::string copy;  // the message's copy in "MMSData"
  bool send = false;
  int sim = 0;                  // 0: none chosen (one SIM, or asked at the send)
  int store = MEC_LOCATION_PC;  // where it was meant to go: the PC or the phone
  std::string file;             // the record, once written or read
  // The message its composer was opened for (an edit, a forward): where it
  // is and what it is, so the message filed later replaces that one and no
  // other. `editData` is the name of the copy in "MMSData" the message
  // names on the PC ("" when it names none).
  bool edited = false;
  int editLocation = 0, editStatus = 0;
  uint32_t editBox = 0, editIndex = 0;
  std::string editData;
};

// "MMSHandOver" of the user's private data folder; a path below which
// nothing is made or found when that folder is not private.
std::string HandOverFolder();
// That folder's path when it is there but cannot be used as private (open
// to others, a symbolic link, another user's); "" otherwise.
std::string RefusedHandOverFolder();
// The record files in `folder` by name, none of them read.
std::vector<std::string> RecordsIn(const std::string& folder);

// Writes the record of `kept` whole, owner-only, named after its copy; the
// record's path, "" when it could not be written.
std::string KeepHandOver(const KeptHandOver& kept);

// The records in the folder, in the order their copies were made. A record
// that is not the program's own file (a symbolic link, a file with a second
// name), that does not read, that names no file of "MMSData", or that
// names a copy another record names, is left where it is and its path goes
// to `refused`.
std::vector<KeptHandOver> ReadKeptHandOvers(std::vector<std::string>& refused);

// Puts the message `edited` (of the messages window) into `kept` as the
// one its message replaces.
struct StoredMessage;
void KeepEditTarget(const StoredMessage& edited, KeptHandOver& kept);
// Puts the message `bound` names (an edit binding, ReadEditBinding) into
// `kept` as the one its message replaces.
void KeepEditTarget(const KeptHandOver& bound, KeptHandOver& kept);
// Whether `message` is the one `kept` was edited from: its place, kind and
// status, and on the PC the copy it names.
bool IsEditTarget(const KeptHandOver& kept, const StoredMessage& message);

// The edit of a composer run, kept beside the records while the run is
// open (named after its process, with the time that process started), so
// a composer left open across a restart of the main program still
// replaces the message it was opened for. False when it cannot be kept.
bool KeepEditBinding(uint32_t composer, const StoredMessage& edited);
// The edit target of the composer process `composer`, when a binding was
// kept for that very process (not an earlier one of the same id).
bool ReadEditBinding(uint32_t composer, KeptHandOver& target);
void ForgetEditBinding(uint32_t composer);
// Those of composer runs that have ended.
void ForgetEndedEditBindings();

// The record of a message a store or the phone now holds.
void ForgetHandOver(const std::string& file);

// The receivers (";" between them) and the subject a copy keeps in its
// header fields; false when the copy does not read as a message.
struct KeptTexts {
  std::u16string receivers, subject;
};
bool ReadKeptTexts(const std::string& copy, KeptTexts& texts);

}  // namespace messages

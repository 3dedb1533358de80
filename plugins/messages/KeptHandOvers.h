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
};

// "MMSHandOver" of the user's private data folder.
std::string HandOverFolder();

// Writes the record of `kept` whole, owner-only, named after its copy; the
// record's path, "" when it could not be written.
std::string KeepHandOver(const KeptHandOver& kept);

// The records in the folder, in the order their copies were made. A record
// that does not read, or names no file of "MMSData", is left where it is
// and its path goes to `refused`.
std::vector<KeptHandOver> ReadKeptHandOvers(std::vector<std::string>& refused);

// The record of a message a store or the phone now holds.
void ForgetHandOver(const std::string& file);

// The receivers (";" between them) and the subject a copy keeps in its
// header fields; false when the copy does not read as a message.
struct KeptTexts {
  std::u16string receivers, subject;
};
bool ReadKeptTexts(const std::string& copy, KeptTexts& texts);

}  // namespace messages

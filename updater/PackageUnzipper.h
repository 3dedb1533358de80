#pragma once
// CPackageUnzipper: the update packages (ZIP archives) unpacked into the
// unpack folder, item by item with a callback between items, through libzip.
//
// Every name is checked before anything is written: an absolute name, a
// drive, a ".." part, a control character or a symbolic-link entry refuses
// the whole archive, whose programs are later run from that folder. Names
// are read with both separators. Items are written through
// velmar::ConfinedFolder, so no link already in the folder leads a file out
// of it, and each file appears whole or not at all (an item cancelled while
// it is written does not appear).
#include <cstdint>
#include <functional>
#include <string>

struct zip;

class CPackageUnzipper {
 public:
  CPackageUnzipper() = default;
  ~CPackageUnzipper();
  CPackageUnzipper(const CPackageUnzipper&) = delete;
  CPackageUnzipper& operator=(const CPackageUnzipper&) = delete;

  // Called before each item, and as a large item is written, with the
  // cancel answer to fill in.
  using ItemCallback = std::function<void(bool* cancel)>;
  void SetItemCallback(ItemCallback callback) { m_callback = std::move(callback); }

  // Every item of `zipPath` below `target` (made when missing). False when
  // an argument is empty, the archive is missing, damaged or refused, an
  // item cannot be written, or the callback cancelled; what was written
  // before stays.
  bool UnzipAll(const std::u16string& zipPath, const std::u16string& target);
  // Why the last UnzipAll failed, for the trace ("" after a success).
  const std::string& LastError() const { return m_lastError; }
  // What kind of failure that was, for the user.
  enum class Failure {
    None,
    Damaged,   // not a readable archive, an item that is not what it says
    TooLarge,  // the items would take far more than the archive's size
    NoRoom,    // the items would not fit the disk
    Unsafe,    // an item that leaves its folder, has an absolute name or is a link
    Other,     // a folder or file that cannot be made, a cancel
  };
  Failure LastFailure() const { return m_failure; }

  // An item's name as the archive gives it, with both separators, made a
  // path below the target; empty when the name is refused.
  static std::string ConfinedName(const std::string& name);

 private:
  bool Fail(const std::string& why, Failure kind = Failure::Other);
  void Close();

  zip* m_archive = nullptr;
  int m_lastResult = 0;
  // The current item.
  int64_t m_index = -1;
  std::string m_name;
  uint32_t m_attributes = 0;
  bool m_cancel = false;
  ItemCallback m_callback;
  std::string m_lastError;
  Failure m_failure = Failure::None;
};

#pragma once
// MailSession: the desktop mail program's folders as the e-mail export
// talks to them. A session gives the default folder of a kind, the folder
// its item collection, the collection new mail items; a mail item takes its
// texts (UTF-8) and flags and is stored by Save.
//
// Every object is owned by the one that asked for it (unique_ptr), so an
// export that stops early releases all of them. A failure that is not one
// of the answers below arrives as a MailError whose text describes it for
// the user:
//   - no session could be made: OpenMailSession answers null;
//   - the folder of a kind does not exist and cannot be made:
//     DefaultFolder answers null;
//   - a folder without an item collection: Items answers null;
//   - a new item that is not a mail item: Add answers null.
//
// The suite's back end is a Maildir on the desktop (Maildir.h); tests put
// one of their own in its place.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace email {

class MailError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The folders the phone's mail boxes go to.
enum class MailFolderKind { Inbox, Drafts, Outbox, Sent, Deleted };

// The texts of a mail item. From and Date are kept as well as the
// addressees, so a stored message names its sender and time; MessageId is
// the mail's "<...>" identity, by which a later export knows it is there.
enum class MailText { From, To, CC, BCC, Subject, Date, Body, MessageId };

// Importance: 0 low, 1 normal, 2 high.
class MailItem {
 public:
  virtual ~MailItem() = default;
  virtual void SetImportance(int importance) = 0;
  // Any text is taken, the empty one included.
  virtual void SetText(MailText which, const std::string& text) = 0;
  virtual void SetUnRead(bool unread) = 0;
  // Stores the item in its folder.
  virtual void Save() = 0;
};

class MailItems {
 public:
  virtual ~MailItems() = default;
  virtual std::unique_ptr<MailItem> Add() = 0;
};

class MailFolder {
 public:
  virtual ~MailFolder() = default;
  virtual std::unique_ptr<MailItems> Items() = 0;
  // Whether the folder holds a message of this identity already (one saved
  // in an earlier export, or earlier in this one). A folder that cannot
  // tell answers false.
  virtual bool Holds(const std::string& messageId) {
    (void)messageId;
    return false;
  }
};

class MailSession {
 public:
  virtual ~MailSession() = default;
  virtual std::unique_ptr<MailFolder> DefaultFolder(MailFolderKind kind) = 0;
};

using MailSessionFactory = std::function<std::unique_ptr<MailSession>()>;
// Puts a factory in the place of the desktop's Maildir (empty: the Maildir
// again). For tests.
void SetMailSessionFactory(MailSessionFactory factory);
// A session of the factory set, else of the Maildir the settings name.
std::unique_ptr<MailSession> OpenMailSession();

}  // namespace email

#pragma once
// EMailExport: the rules of the e-mail export, without a window: the folder
// of each box type, the importance of each priority, the label and copy of
// an account, the phone's vEmail texts in owned strings, and the export of
// the checked accounts' mails into the desktop's mail folders.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/types/MecRecords.h"
#include "plugins/email/MailSession.h"

namespace email {

// The folder a mail of `boxType` goes to: 0 inbox, 3 drafts, 4 outbox,
// 5 sent, 6 deleted; none (not exported) for any other.
std::optional<MailFolderKind> FolderForBoxType(int boxType);
// Importance by the phone's priority: 4 low (0), 2 high (2), else normal (1).
int ImportanceForPriority(int priority);
// "name<address>"; "<address>" without a name.
std::u16string AccountLabel(const _MEC_EMAIL_ACCOUNT& account);
// The account as a tree item keeps it: location, id, default flag, name,
// address and its mailbox ids; all else zero.
_MEC_EMAIL_ACCOUNT AccountCopy(const _MEC_EMAIL_ACCOUNT& account);

// The texts of a vEmail file the export uses, each absent unless the file
// holds it, as UTF-8.
struct VEmailTexts {
  std::optional<std::string> from, to, cc, bcc, subject, date, body;
};
// The file at `path` through the notice-box library's reader; none when it
// is no vEmail file (or the reader is missing).
std::optional<VEmailTexts> ReadVEmail(const std::u16string& path);
// 8-bit text as UTF-8: UTF-8 as it stands, any other byte string read as
// ISO-8859-1.
std::string TextAsUtf8(const std::string& bytes);

struct ExportResult {
  enum class Stop {
    None,       // every checked account was gone through
    NoSession,  // the mail folders could not be opened
    NoFolder,   // a folder or its items were missing
    NotMail,    // a new item was not a mail item
    Error,      // a step failed; `error` says why
    Cancelled,  // the user stopped it
  };
  int exported = 0;
  // Mails of a box type without folder, and mails whose text is no vEmail.
  int skipped = 0;
  // Mails their folder holds already (the same Message-ID): not written
  // again.
  int already = 0;
  // Accounts whose mails could not be read from the phone.
  int accountsFailed = 0;
  Stop stop = Stop::None;
  std::string error;
};

// Called before each mail of a mailbox (its place from 0 and the mailbox's
// mails); false stops the export there.
using ExportProgress = std::function<bool(int index, int total)>;

// Every mail of `accounts` (copies as the tree keeps them) into its folder,
// one mailbox of each account after the other, but for those the folder
// holds already. The mail session is opened at the first mail; a stop
// leaves what was saved before it, each mail whole.
ExportResult ExportAccounts(const std::vector<_MEC_EMAIL_ACCOUNT>& accounts, const ExportProgress& progress = {});

// The identity ("<...>") a phone mail of `account` is exported with: a
// digest of what it says (sender, addressees, subject, date, text), so the
// same mail is known again whatever number the phone gives it then.
std::string MessageIdOf(const _MEC_EMAIL_ACCOUNT& account, const VEmailTexts& texts);

}  // namespace email

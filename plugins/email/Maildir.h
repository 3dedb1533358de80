#pragma once
// The desktop's mail folders as a Maildir (the layout every desktop mail
// program reads: mutt, Evolution, Thunderbird's import, Dovecot). The root
// is the inbox; the other folders are its Maildir++ subfolders ".Drafts",
// ".Outbox", ".Sent" and ".Deleted". Each folder is made with its "tmp",
// "new" and "cur" the first time it is asked for.
//
// A saved item is one RFC 5322 message: the header fields Date (when the
// mail gives one), From, To, Cc, Bcc, Subject, Message-ID, the priority
// fields, MIME-Version and a UTF-8 text body. Header values lose their line breaks (so nothing in
// them can start a field of its own) and carry words outside ASCII as RFC
// 2047 encoded words, as does a text that would read as an encoded word
// itself ("=?..."); no header line is longer than 998 characters (each
// address on a line of its own, a long name folded at its blanks or, with
// none to fold at, as encoded words). A folder knows the Message-IDs of
// the messages it holds (read from their headers once), so a second export
// writes none of them again. The message is written whole under a hidden
// name (which mail programs pass over) into "new" while unread, or into "cur" with the flag
// "S" once read, and renamed to a name of its own without replacing any
// file; nothing from the phone goes into a file name.
#include <memory>
#include <string>

#include "plugins/email/MailSession.h"

namespace email {

// The settings of the folder: "App.Config.ini" [EMAIL_EXPORT_SECTION]
// "MAILDIR_FOLDER"; without it $MAILDIR, else "Maildir" in the home folder.
std::string MailFolderSetting();

// A session over the Maildir at `root`; null when `root` is empty.
std::unique_ptr<MailSession> OpenMaildir(const std::string& root);

// The message a mail item is saved as (without the flags, which go into
// its file name). A mail whose date is missing or cannot be read goes
// without a Date field: readers then show the time the file was written,
// and nothing claims the mail was sent then.
struct MailContent {
  std::string from, to, cc, bcc, subject, date, body, messageId;
  int importance = 1;
};
std::string ComposeMessage(const MailContent& mail);

}  // namespace email

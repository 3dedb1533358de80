/*
 * Writes the phone's mails into the folders of a mail program. ExportAccounts loads each mailbox
 * through Device(), picks the mails that belong to it, reads each mail's file with ReadVEmail and
 * saves it as a new item. An id computed from the mail's texts keeps the same mail from being
 * written twice, also across exports. A mail that can't be read is counted and passed over, while
 * a missing session, folder or item ends the export with the counts reached so far.
 */
#include "plugins/email/EMailExport.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/core/module.h"
#include "platform/core/utf.h"
#include "plugins/email/EMailDevice.h"
#include "ui/skin/VEmailFile.h"

namespace email {

// Types not listed, 1 and 2 among them, have no folder, and the export counts such mails as
// skipped.
std::optional<MailFolderKind> FolderForBoxType(int boxType) {
  switch (boxType) {
    case 0: return MailFolderKind::Inbox;
    case 3: return MailFolderKind::Drafts;
    case 4: return MailFolderKind::Outbox;
    case 5: return MailFolderKind::Sent;
    case 6: return MailFolderKind::Deleted;
    default: return std::nullopt;
  }
}

// The two scales run in opposite directions: 4 becomes 0 and 2 stays 2. Every other value gives 1,
// the middle.
int ImportanceForPriority(int priority) {
  if (priority == 4) return 0;
  if (priority == 2) return 2;
  return 1;
}

namespace {

// Stops at the first zero or at the end of the array, so a field filled to its last character is
// read no further. The view points into the record and must not outlive it.
template <size_t N>
std::u16string_view Field(const WCHAR (&text)[N]) {
  size_t n = 0;
  while (n < N && text[n]) ++n;
  return {text, n};
}

template <size_t N>
void CopyField(WCHAR (&to)[N], const WCHAR (&from)[N]) {
  std::u16string_view s = Field(from);
  // A full field without a zero loses its last character to make room for one: four characters in
  // an array of four become three and the zero.
  if (s.size() == N) s.remove_suffix(1);
  std::memcpy(to, s.data(), s.size() * sizeof(WCHAR));
  to[s.size()] = 0;
}

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int more = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The sequence is cut off by the end of the text: a lead byte at index 3 of 4 bytes that needs
    // one more gives 3 + 1 >= 4.
    if (i + more >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The least code point for each number of following bytes. A smaller one was written longer
    // than needed: C0 80 gives 0, below 0x80, and is refused.
    static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

PFN_ReadVEmailFile Reader() {
  // Looked up once per process. A failed load is remembered too and not tried again, and the
  // library is never released, so the pointer stays valid.
  static const PFN_ReadVEmailFile reader = [] {
    HMODULE library = LoadLibraryW(u"\\NoticeBoxes.dll");
    return library ? reinterpret_cast<PFN_ReadVEmailFile>(
                         GetProcAddress(library, MAKEINTRESOURCEA(kReadVEmailFileOrdinal)))
                   : nullptr;
  }();
  return reader;
}

// The reader's texts, each released here whatever happens.
struct OwnedRecord {
  // All pointers start as null, so texts the reader left out do no harm: delete[] on null does
  // nothing.
  VEmailRecord record{};
  ~OwnedRecord() {
    for (char* text : {record.pFromList, record.pToList, record.pCcList, record.pBccList, record.pSubject,
                       record.pDateTime, record.pBody, record.pAttachment})
      delete[] text;
  }
};

// Keeps a missing text apart from an empty one, a difference MessageIdOf counts.
std::optional<std::string> Take(const char* text) {
  if (!text) return std::nullopt;
  return TextAsUtf8(text);
}

}  // namespace

std::u16string AccountLabel(const _MEC_EMAIL_ACCOUNT& account) {
  return std::u16string(Field(account.displayName)) + u"<" + std::u16string(Field(account.emailAddress)) + u">";
}

_MEC_EMAIL_ACCOUNT AccountCopy(const _MEC_EMAIL_ACCOUNT& account) {
  _MEC_EMAIL_ACCOUNT copy{};
  copy.uSize = sizeof copy;
  copy.eLocation = account.eLocation;
  copy._id = account._id;
  copy.isDefault = account.isDefault;
  CopyField(copy.displayName, account.displayName);
  CopyField(copy.emailAddress, account.emailAddress);
  std::memcpy(copy.nMailBoxIds, account.nMailBoxIds, sizeof copy.nMailBoxIds);
  return copy;
}

std::string TextAsUtf8(const std::string& bytes) {
  if (IsUtf8(bytes)) return bytes;
  std::u16string wide;
  wide.reserve(bytes.size());
  // Bytes that aren't UTF-8 are each taken as the character of the same code: E9 becomes U+00E9
  // and leaves as C3 A9.
  for (unsigned char c : bytes) wide += static_cast<char16_t>(c);
  return velmar::Utf16ToUtf8(wide);
}

std::optional<VEmailTexts> ReadVEmail(const std::u16string& path) {
  const PFN_ReadVEmailFile read = Reader();
  if (!read) return std::nullopt;
  OwnedRecord owned;
  if (read(path.c_str(), &owned.record) != 0) return std::nullopt;
  const VEmailRecord& r = owned.record;
  VEmailTexts texts;
  texts.from = Take(r.pFromList);
  texts.to = Take(r.pToList);
  texts.cc = Take(r.pCcList);
  texts.bcc = Take(r.pBccList);
  texts.subject = Take(r.pSubject);
  texts.date = Take(r.pDateTime);
  texts.body = Take(r.pBody);
  return texts;
}

// The id must come out the same in every export. If the parts, their order or the marks change,
// mails already exported get new ids and are written again.
std::string MessageIdOf(const _MEC_EMAIL_ACCOUNT& account, const VEmailTexts& texts) {
  // Two FNV-1a digests of differing starts: 128 bits, so two different
  // mails never share one by chance.
  uint64_t a = 1469598103934665603ull, b = 0x6c62272e07bb0142ull;
  auto add = [&](std::string_view part) {
    for (unsigned char c : part) {
      a = (a ^ c) * 1099511628211ull;
      b = (b ^ c) * 1099511628211ull;
    }
    // A separator no text holds: "ab"+"c" and "a"+"bc" differ.
    a = (a ^ 0xFF) * 1099511628211ull;
    b = (b ^ 0xFE) * 1099511628211ull;
  };
  add(velmar::Utf16ToUtf8(Field(account.emailAddress)));
  for (const std::optional<std::string>* t :
       {&texts.from, &texts.to, &texts.cc, &texts.bcc, &texts.subject, &texts.date, &texts.body})
    add(t->has_value() ? "+" + **t : "-");
  char id[64];
  // The id is 55 characters long, 32 of them the digits of the two digests, so it fits in 64 with
  // its zero.
  std::snprintf(id, sizeof id, "<%016llx%016llx@phone.velmar.invalid>", static_cast<unsigned long long>(a),
                static_cast<unsigned long long>(b));
  return id;
}

ExportResult ExportAccounts(const std::vector<_MEC_EMAIL_ACCOUNT>& accounts, const ExportProgress& progress) {
  ExportResult result;
  std::unique_ptr<MailSession> session;
  // The folders and their items, asked for once per export.
  std::map<MailFolderKind, std::pair<std::unique_ptr<MailFolder>, std::unique_ptr<MailItems>>> folders;
  try {
    for (const _MEC_EMAIL_ACCOUNT& account : accounts) {
      const auto where = static_cast<_MEC_LOCATION>(account.eLocation);
      // An account's mails are those of its mailboxes, each loaded by its
      // own id; an account that names none takes them from every mailbox.
      std::vector<int32_t> mailboxes;
      // The list of ids ends at the first 0; what stands behind it is ignored.
      for (int32_t mailbox : account.nMailBoxIds) {
        if (mailbox == 0) break;
        mailboxes.push_back(mailbox);
      }
      if (mailboxes.empty()) mailboxes.push_back(0);
      for (int32_t mailbox : mailboxes) {
        if (Device().LoadEMails(where, static_cast<UINT>(mailbox)) != MEC_ERROR_SUCCESS) {
          ++result.accountsFailed;
          // Leaves the loop over the mailboxes: the rest of this account is given up and counted
          // as one failure, and the next account goes on. Mails already written from its earlier
          // mailboxes stay.
          break;
        }
        _MEC_ERROR end = MEC_ERROR_SUCCESS;
        const std::vector<_MEC_EMAIL_RECORD> mails = Device().ReadEMails(where, end);
        // Any other end means the walk broke off, and the part already read is not exported.
        if (end != MEC_ERROR_NO_MORE_RECORDS) {
          ++result.accountsFailed;
          break;
        }
        std::vector<const _MEC_EMAIL_RECORD*> own;
        for (const _MEC_EMAIL_RECORD& mail : mails) {
          // The walk gives every mirrored mail of the phone, also those of
          // mailboxes loaded before: only this mailbox's mails of this
          // account are taken.
          if (mail.accountKey == account._id && (mailbox == 0 || mail.mailboxKey == mailbox)) own.push_back(&mail);
        }
        for (size_t at = 0; at < own.size(); ++at) {
          const _MEC_EMAIL_RECORD& mail = *own[at];
          // Asked before any work on the mail, so a cancel leaves no half-written item. The
          // numbers are for this mailbox alone and start at 0 again with the next one.
          if (progress && !progress(static_cast<int>(at), static_cast<int>(own.size()))) {
            result.stop = ExportResult::Stop::Cancelled;
            return result;
          }
          // Opened at the first mail that is to be written, so an export without mails never asks
          // for a session.
          if (!session) {
            session = OpenMailSession();
            if (!session) {
              result.stop = ExportResult::Stop::NoSession;
              return result;
            }
          }
          const std::optional<MailFolderKind> kind = FolderForBoxType(mail.boxType);
          if (!kind) {
            ++result.skipped;
            continue;
          }
          // The first mail of a kind creates an empty pair here, filled just below; later mails of
          // that kind find it ready.
          auto& [folder, items] = folders[*kind];
          if (!folder) folder = session->DefaultFolder(*kind);
          if (folder && !items) items = folder->Items();
          if (!folder || !items) {
            result.stop = ExportResult::Stop::NoFolder;
            return result;
          }
          const std::optional<VEmailTexts> texts = ReadVEmail(std::u16string(Field(mail.vMailPath)));
          if (!texts) {
            ++result.skipped;
            continue;
          }
          // Exported before (by an earlier export, or as an equal mail of
          // this one): not written a second time.
          const std::string id = MessageIdOf(account, *texts);
          if (folder->Holds(id)) {
            ++result.already;
            continue;
          }
          std::unique_ptr<MailItem> item = items->Add();
          if (!item) {
            result.stop = ExportResult::Stop::NotMail;
            return result;
          }
          item->SetImportance(ImportanceForPriority(mail.priority));
          item->SetText(MailText::To, texts->to.value_or(""));
          item->SetText(MailText::CC, texts->cc.value_or(""));
          item->SetText(MailText::BCC, texts->bcc.value_or(""));
          // The phone's flag says the mail was read.
          item->SetUnRead(mail.flagRead == 0);
          item->SetText(MailText::Subject, texts->subject.value_or(""));
          item->SetText(MailText::Body, texts->body.value_or(""));
          item->SetText(MailText::From, texts->from.value_or(""));
          item->SetText(MailText::Date, texts->date.value_or(""));
          item->SetText(MailText::MessageId, id);
          // Saved last, when all fields and the id are set, and counted only after Save returned
          // without throwing.
          item->Save();
          ++result.exported;
        }
      }
    }
  } catch (const MailError& e) {
    // An error from the mail program ends the whole export, not just this mail; the counts keep
    // what was done before it.
    result.stop = ExportResult::Stop::Error;
    result.error = e.what();
  }
  return result;
}

}  // namespace email

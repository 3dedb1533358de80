// The message list: row texts, icons and the fill.
#include "plugins/messages/MessagesDevice.h"
#include "plugins/messages/MessagesIds.h"
#include "plugins/messages/MessagesPaneDlg.h"
#include "ui/toolkit/CommonConfig.h"

using namespace messages;

namespace {

constexpr int kMaxContentChars = 2000;

const char16_t* StatusKey(int status) {
  static const char16_t* const keys[] = {u"MEC_MSG_STATUS_ALL", u"MEC_MSG_RECEIVED_READ", u"MEC_MSG_RECEIVED_UNREAD",
                                         u"MEC_MSG_SENT",       u"MEC_MSG_UNSENT",        u"MEC_MSG_DRAFT",
                                         u"MEC_MSG_PRESET"};
  return status >= 0 && status <= 6 ? keys[status] : nullptr;
}

const char16_t* TypeKey(int type) {
  switch (type) {
    case MEC_MSG_TYPE_ALL: return u"MEC_MSG_TYPE_ALL";
    case MEC_MSG_SMS: return u"MEC_MSG_SMS";
    case MEC_MSG_MMS: return u"MEC_MSG_MMS";
    case MEC_MSG_PUSH: return u"MEC_MSG_PUSH";
    case MEC_MSG_VCARD: return u"MEC_MSG_VCARD";
    case MEC_MSG_VCALENDAR: return u"MEC_MSG_VCALENDAR";
    default: return nullptr;
  }
}

// List icon by status: read, unread, draft, sent, send failed.
int IconOf(int status) {
  switch (status) {
    case MEC_MSG_RECEIVED_READ: return 0;
    case MEC_MSG_RECEIVED_UNREAD: return 1;
    case MEC_MSG_DRAFT: return 2;
    case MEC_MSG_SENT: return 3;
    case MEC_MSG_UNSENT: return 4;
    default: return -1;
  }
}

}  // namespace

CString CMessagesPaneDlg::GetMatchTail(const CString& number) const {
  int length = GetIniInt(u"UI_SMS_SECTION", u"SMS_NUMBER_MATCH_LEN", 8);
  if (length > 0 && number.GetLength() > length) return number.Right(length);
  return number;
}

CString CMessagesPaneDlg::NumbersToNames(const CString& numbers) {
  const bool familyFirst = GetString(u"UI_NAME_STYLE").CompareNoCase(u"Family+Given") == 0;
  CString result;
  int start = 0;
  while (true) {
    int end = numbers.Find(u';', start);
    CString item = end < 0 ? numbers.Mid(start) : numbers.Mid(start, end - start);
    WCHAR first[260] = {}, second[260] = {};
    Device().FindContactByNumber(GetMatchTail(item), first, second);
    first[259] = second[259] = 0;
    if (!first[0] && !second[0]) {
      result += item + u";";
    } else {
      CString a(familyFirst ? second : first), b(familyFirst ? first : second);
      result += u"<" + a + u" " + b + u">" + item + u";";
    }
    if (end < 0) break;
    start = end + 1;
  }
  if (!result.IsEmpty() && result[result.GetLength() - 1] == u';') result = result.Left(result.GetLength() - 1);
  m_strNames = result;
  return result;
}

CMessagesPaneDlg::RowTexts CMessagesPaneDlg::TextsOf(const StoredMessage& m) {
  RowTexts row;
  std::u16string from = FieldText(m.fields.szFromNumber, 650);
  std::u16string to = FieldText(m.fields.szToNumber, 1000);
  if (from.empty()) row.contact = NumbersToNames(CString(to.c_str()));
  else if (to.empty()) row.contact = NumbersToNames(CString(from.c_str()));

  const bool titled = m.fields.eType == MEC_MSG_MMS || m.fields.eType == MEC_MSG_PUSH;
  const std::u16string& content = titled ? m.title : m.data;
  row.content = CString(content.substr(0, kMaxContentChars).c_str());

  const _MEC_DATE_TIME& t = m.fields.time;
  if (GetString(u"UI_DATE_STYLE").CompareNoCase(u"DDMMYYYY") == 0) {
    row.date.Format(u"%02d-%02d-%04d %02d:%02d:%02d", t.uDay, t.uMonth, t.uYear, t.uHour, t.uMinute, t.uSecond);
  } else {
    row.date.Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.uYear, t.uMonth, t.uDay, t.uHour, t.uMinute, t.uSecond);
  }
  if (const char16_t* key = StatusKey(m.fields.eStatus)) row.status = GetString(key);
  if (const char16_t* key = TypeKey(m.fields.eType)) row.type = GetString(key);
  return row;
}

void CMessagesPaneDlg::FillList(const std::vector<StoredMessage>& records) {
  EnableCommandButtons(FALSE);
  UpdateUnreadFlag();
  const int column = m_list.GetSortColumn();
  const BOOL ascending = m_list.IsSortAscending();
  ClearList();
  for (const StoredMessage& m : records) {
    RowTexts row = TextsOf(m);
    int index = m_list.AddItem(row.contact.GetString(), row.content.GetString(), row.date.GetString(),
                               row.status.GetString(), row.type.GetString());
    if (index < 0) continue;
    m_list.SetItemData(index, reinterpret_cast<DWORD_PTR>(new StoredMessage(m)));
    if (int icon = IconOf(m.fields.eStatus); icon >= 0) {
      m_list.SetItem(index, 0, LVIF_IMAGE, nullptr, icon, 0, 0, 0);
    }
  }
  if (column >= 0) m_list.Sort(column, ascending);
}

void CMessagesPaneDlg::UpdateUnreadFlag() {}

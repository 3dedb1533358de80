#pragma once
// Who asks with a version check: the phone (name, versions, IMEI, client
// group), the PC (system, language, machine) and the user's language, as the
// 1088-byte block `_UPDATER_CLIENT_INFO` and as the clientinfo document the
// update agent is sent (UTF-8).
#include <string>
#include <utility>
#include <vector>

#include "platform/core/sysinfo.h"
#include "updater/XmlWorker.h"
#include "updater/link/UpdaterRecords.h"

// The language of a Windows language id, as the update server and the
// language files name it: "CHINESE_SIMPLIFIED" and "CHS" for 0x0804. Both
// are empty for a language the table lacks.
class CLanguageInfo {
 public:
  virtual ~CLanguageInfo() = default;
  std::string GetLanguageName(LANGID id) const;
  std::string GetLanguageCode(LANGID id) const;
};

// The clientinfo document: the 17 tags of the block in order, each with its
// value as text.
class CClientInfoXML : public CXmlWorker {
 public:
  CClientInfoXML();

  // Every tag with an empty value, and no text.
  void Reset();
  // Gives the value to the tag; a tag the document lacks changes nothing.
  void SetValue(std::u16string_view tag, std::u16string_view value);
  // The block's 17 fields as values, then BuildXml.
  void SetValues(const updater::_UPDATER_CLIENT_INFO& block);
  // Makes the text anew; empty when the document cannot be made.
  void BuildXml();
  // The text as UTF-8 (built first when empty); "" when there is none.
  std::string GetXml();

  const std::vector<std::pair<std::u16string, std::u16string>>& Pairs() const { return m_pairs; }

 private:
  std::u16string m_text;
  std::vector<std::pair<std::u16string, std::u16string>> m_pairs;
};

namespace updater {

// What the block takes from the updater besides the phone.
struct ClientContext {
  bool firmwareOnly = true;      // the software version is not sent
  LANGID languageId = 0;         // the user's language; 0 = none, which gives "ENGLISH"
  std::u16string settingsFile;   // UpdateCfg.ini ([CLIENT_INFO] EXTEND_PARAM)
};

// "<system>-<release>", as the system names itself ("Linux-5.15.3-generic");
// the field cuts it at 63 bytes.
std::string OperatingSystemText(const velmar::SystemVersion& version);

// Fills `out` (cleared first) from the phone's information, the context and
// the system. Every text is cut to 63 bytes at a character boundary.
void BuildClientInfoBlock(const _UPDATER_DEVICE_INFO& device, const ClientContext& context,
                          _UPDATER_CLIENT_INFO* out);
// The device, versions, IMEI and client group of a request's block into a
// cleared device record (a request carries no generation).
void RemapCommandBlock(_UPDATER_DEVICE_INFO* out, const _UPDATER_CLIENT_INFO& block);
// RemapCommandBlock, then BuildClientInfoBlock.
void MakeClientInfoBlock(const _UPDATER_CLIENT_INFO& block, const ClientContext& context,
                         _UPDATER_CLIENT_INFO* out);

}  // namespace updater

// The phone's logic directories: the tree loaded with command 0x1365 as a
// list of Dir_Item in depth-first order, first/next walks of one
// directory's children (nested walks each keep a node on a stack), and the
// listing of the files in a directory's phone folders.
#include <algorithm>
#include <cstring>

#include "device/services/storage/CBI_File.h"
#include "device/services/storage/FileCommands.h"
#include "device/services/storage/FileText.h"
#include "platform/core/utf.h"
#include "platform/textmapper/TextMapper.h"

using storage::FileCommand;

namespace {

// The top of the base class's tree.
constexpr char kTopLevel[] = "brew/fm";
// A reply too short to hold its status and the start of the folder path
// ends the level.
constexpr size_t kLeastReply = 16;
// A phone whose tree does not end (a child that names an ancestor's folder,
// or ever deeper folders) stops here.
constexpr size_t kMaxDepth = 16;
// Ids are 16-bit list positions.
constexpr size_t kMaxItems = 0xFFFF;
// The answers one tree load reads at most, entries, skips and entries left
// out alike: a phone that answers "skip" at every position of every level
// would otherwise be asked up to 65,535 positions per directory.
constexpr size_t kMaxTreeAnswers = 100000;

// A field of the reply into a record's field of `size` bytes.
void CopyField(char* out, size_t size, const std::string& field) {
  std::memset(out, 0, size);
  std::memcpy(out, field.data(), std::min(size, field.size()));
}

// The display name (UTF-16) for the record's 128-byte name field: at most 63
// units and a terminator, never half a unit or half a surrogate pair.
void CopyDisplayName(char* out, const char* name, size_t size) {
  std::u16string wide = filewire::WideNameText(name, size);
  wide.resize(velmar::Utf16CutPoint(wide, MEC_FILE_NAME_SIZE / 2 - 1));
  std::memset(out, 0, MEC_FILE_NAME_SIZE);
  const std::string bytes = filewire::WideNameBytes(wide);
  std::memcpy(out, bytes.data(), bytes.size());
}

bool IsProtectedContent(const std::string& name) {
  CBI_File_Base names;
  std::string ext;
  names.ExtractFileExt(name.c_str(), ext);
  return storage::EqualsIgnoringCase(ext, ".drm") || storage::EqualsIgnoringCase(ext, ".dcf");
}

}  // namespace

// ---- the tree

const Dir_Item* CBI_File_Diag_Base::FindDir(uint16_t id) const {
  return id >= 1 && id <= m_dirList.size() ? &m_dirList[id - 1] : nullptr;
}

void CBI_File_Diag_Base::ClearDirList() {
  m_dirList.clear();
  ++m_uTreeGeneration;
}

void CBI_File_Diag_Base::ClearFileNodeStack() { m_nodeStack.clear(); }

int CBI_File_Diag_Base::DirListIndexOf(const Dir_Item* item) const {
  if (!item || m_dirList.empty() || item < m_dirList.data() || item >= m_dirList.data() + m_dirList.size()) return -1;
  return static_cast<int>(item - m_dirList.data());
}

_MEC_ERROR CBI_File_Diag_Base::LoadMELogicDirTree() {
  // Walks of the old tree cannot go on in the new one.
  ClearDirList();
  ClearFileNodeStack();
  m_uTreeAnswers = 0;
  m_bTreeOverrun = false;
  GetMELogicDirChildrenTree(nullptr);
  if (m_bTreeOverrun) {
    // No half tree: what came is no answer.
    ClearDirList();
    return MEC_ERROR_COMM_FAILURE;
  }
  return MEC_ERROR_SUCCESS;
}

void CBI_File_Diag_Base::GetMELogicDirChildrenTree(Dir_Item* parent) {
  LoadLogicChildren(parent, kTopLevel, FolderList::Reply, false);
}

void CBI_File_Diag_Base::LoadLogicChildren(Dir_Item* parent, const char* top, FolderList folders, bool shortName) {
  // The parent is named by its id: the list may move as it grows.
  uint16_t parentId = parent ? parent->uID : 0;
  std::string parentPath = parent ? std::string(parent->szPath, strnlen(parent->szPath, sizeof parent->szPath)) : top;
  // The folders of the parent and its ancestors: a child naming one of them
  // would start the same subtree again, without end.
  std::vector<std::string> ancestors;
  for (const Dir_Item* a = FindDir(parentId); a; a = FindDir(a->uParentID)) {
    ancestors.emplace_back(a->szPath, strnlen(a->szPath, sizeof a->szPath));
    if (ancestors.size() > kMaxDepth) break;
  }
  if (ancestors.size() >= kMaxDepth) return;

  FileCommand c;
  if (!c.Ready()) return;
  for (uint32_t position = 1; position <= 0xFFFF && m_dirList.size() < kMaxItems; ++position) {
    if (m_bTreeOverrun) return;
    if (m_uTreeAnswers >= kMaxTreeAnswers) {
      m_bTreeOverrun = true;
      return;
    }
    filewire::LogicDirRequest request;
    request.parent = parentPath.substr(0, filewire::LogicDirRequest::kParentBytes - 1);
    request.position = static_cast<uint16_t>(position);
    if (c.Send(BK_CMD_LOGIC_DIR, request, storage::kFileCommandTimeoutMs) != MEC_ERROR_SUCCESS || !c.Accepted() ||
        c.Length() < kLeastReply)
      return;
    ++m_uTreeAnswers;
    const filewire::LogicDirReply reply = c.Read<filewire::LogicDirReply>();
    if (reply.status == filewire::LogicDirReply::kStatusSkip) continue;
    if (reply.status != filewire::LogicDirReply::kStatusEntry) return;
    Dir_Item item{};
    CopyField(item.szPath, sizeof item.szPath, reply.path);
    if (!item.szPath[0]) return;
    // A path without room for its terminator (over 127 bytes) is not kept.
    if (strnlen(item.szPath, sizeof item.szPath) == sizeof item.szPath) continue;
    CopyField(item.szName, sizeof item.szName, reply.name);
    // Hidden entries, "." and ".." among them, are not shown.
    if (item.szName[0] == '.' && item.szName[1] == 0) continue;
    if (shortName) item.szName[sizeof item.szName - 1] = 0;
    std::string path = item.szPath;
    if (std::find(ancestors.begin(), ancestors.end(), path) != ancestors.end() || path == parentPath) continue;

    std::strncpy(item.szParentPath, parentPath.c_str(), sizeof item.szParentPath - 1);
    item.uValueA = reply.a;
    item.uValueB = reply.b;
    item.uValueC = reply.c;
    CopyField(item.szTextD, sizeof item.szTextD, reply.textD);
    item.uIcon = reply.icon;
    item.uValueE = reply.e;
    switch (folders) {
      case FolderList::Reply:
        CopyField(item.szFolders, sizeof item.szFolders, reply.folders);
        break;
      case FolderList::EntryPath:
        std::memcpy(item.szFolders, item.szPath, sizeof item.szPath);
        break;
      case FolderList::EntryPathMultiByte:
        TextMapperConvertByMode(kTextMapperPhoneToUtf8, item.szPath, static_cast<uint16_t>(path.size()),
                                item.szFolders, sizeof item.szFolders - 1);
        break;
    }
    item.uParentID = parentId;
    m_dirList.push_back(item);
    uint16_t id = static_cast<uint16_t>(m_dirList.size());
    m_dirList.back().uID = id;
    // Its children at once: ids follow the depth-first order.
    Dir_Item child = m_dirList.back();
    GetMELogicDirChildrenTree(&child);
  }
}

// ---- walks

namespace {

// The record of a logic directory: everything but the caller's size and
// location is set anew.
void FillDirRecord(CBI_File_Base& paths, const Dir_Item& item, _MEC_FILE_SIZE_SIZE* record) {
  uint32_t size = record->uSize;
  int32_t location = record->eLocation;
  std::memset(record, 0, sizeof *record);
  record->uSize = size;
  record->eLocation = location;
  record->uType = MEC_FILE_KIND_LOGIC_DIR;
  CopyDisplayName(record->szName, item.szName, sizeof item.szName);
  CBI_File_Diag_Base::DiagTimeToMecTime(0, record->stFirstTime);
  CBI_File_Diag_Base::DiagTimeToMecTime(0, record->stModifyTime);
  CBI_File_Diag_Base::DiagTimeToMecTime(0, record->stThirdTime);
  record->uDirID = item.uID;
  record->uParentDirID = item.uParentID;
  record->uDirValueC = item.uValueC;
  std::memcpy(record->szDirTextD, item.szTextD, sizeof record->szDirTextD);
  std::vector<std::string> folders;
  paths.SplitString(folders, item.szFolders, '\0', sizeof item.szFolders);
  paths.CombString(folders, record->szFolder, sizeof record->szFolder);
  record->uIcon = item.uIcon;
  record->uDirValueE = item.uValueE;
  record->uDirValueA = item.uValueA;
}

}  // namespace

_MEC_ERROR CBI_File_Diag_Base::GetMEFirstLogicDir(uint16_t parentId, _MEC_FILE_SIZE_SIZE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  if (parentId != 0 && !FindDir(parentId)) return MEC_ERROR_NO_LOGIC_DIRECTORY;
  auto it = std::find_if(m_dirList.begin(), m_dirList.end(), [&](const Dir_Item& d) { return d.uParentID == parentId; });
  if (it == m_dirList.end()) return MEC_ERROR_NO_MORE_RECORDS;
  FillDirRecord(*this, *it, record);
  m_nodeStack.push_back(FileNode{true, it->uID, m_uTreeGeneration});
  return MEC_ERROR_SUCCESS;
}

_MEC_ERROR CBI_File_Diag_Base::GetMENextLogicDir(_MEC_FILE_SIZE_SIZE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  if (m_nodeStack.empty() || !m_nodeStack.back().bWalking) return MEC_ERROR_NO_LISTING;
  FileNode& node = m_nodeStack.back();
  node.bWalking = false;
  const Dir_Item* last = node.uGeneration == m_uTreeGeneration ? FindDir(node.uItemID) : nullptr;
  if (!last) return MEC_ERROR_NO_LISTING;
  for (size_t i = static_cast<size_t>(DirListIndexOf(last)) + 1; i < m_dirList.size(); ++i) {
    if (m_dirList[i].uParentID != last->uParentID) continue;
    FillDirRecord(*this, m_dirList[i], record);
    node.uItemID = m_dirList[i].uID;
    node.bWalking = true;
    return MEC_ERROR_SUCCESS;
  }
  m_nodeStack.pop_back();
  return MEC_ERROR_NO_MORE_RECORDS;
}

// ---- files of a logic directory

void CBI_File_Diag_Base::EndLogicListing() {
  if (m_nLogicHandle >= 0) CloseMeDir(m_nLogicHandle);
  m_nLogicHandle = -1;
  m_nLogicMode = 0;
}

_MEC_ERROR CBI_File_Diag_Base::ScanLogicFolders(const std::vector<std::string>& folders, _MEC_FILE_SIZE_SIZE* record) {
  for (; m_nLogicFolderIndex < static_cast<int>(folders.size()); ++m_nLogicFolderIndex) {
    const std::string& folder = folders[static_cast<size_t>(m_nLogicFolderIndex)];
    if (m_nLogicHandle < 0) {
      int handle = OpenMeDir(folder.c_str());
      if (handle < 0) return static_cast<_MEC_ERROR>(-handle);
      m_nLogicHandle = handle;
    }
    while (true) {
      _MEC_ERROR read = ReadMeDir(m_nLogicHandle, ++m_nLogicSequence, record);
      if (read != MEC_ERROR_SUCCESS) {
        if (read != MEC_ERROR_NO_MORE_RECORDS && record->szName[0]) {
          EndLogicListing();
          return read;
        }
        break;
      }
      // Only files, and no protected content.
      if (record->uType != MEC_FILE_KIND_FILE || IsProtectedContent(record->szName)) continue;
      std::memset(record->szFolder, 0, sizeof record->szFolder);
      FormatMEFilePath(folder.c_str(), record->szFolder, sizeof record->szFolder);
      m_nLogicMode = 2;
      return MEC_ERROR_SUCCESS;
    }
    CloseMeDir(m_nLogicHandle);
    m_nLogicHandle = -1;
    m_nLogicSequence = 0;
  }
  m_nLogicMode = 0;
  return MEC_ERROR_NO_MORE_RECORDS;
}

_MEC_ERROR CBI_File_Diag_Base::GetMEFirstLogicFile(uint16_t dirId, _MEC_FILE_SIZE_SIZE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  // A listing left unfinished gives its directory back to the phone.
  EndLogicListing();
  m_uLogicDirID = 0;
  m_nLogicFolderIndex = 0;
  m_nLogicSequence = 0;
  if (dirId == 0) return MEC_ERROR_NO_MORE_RECORDS;
  const Dir_Item* item = FindDir(dirId);
  if (!item) return MEC_ERROR_NO_LOGIC_DIRECTORY;
  m_uLogicDirID = dirId;
  std::vector<std::string> folders;
  SplitString(folders, item->szFolders, '\0', sizeof item->szFolders);
  if (folders.empty()) return MEC_ERROR_NO_MORE_RECORDS;
  return ScanLogicFolders(folders, record);
}

_MEC_ERROR CBI_File_Diag_Base::GetMENextLogicFile(_MEC_FILE_SIZE_SIZE* record) {
  if (!record) return MEC_ERROR_MISSING_ARGUMENT;
  if (m_nLogicMode != 2 || m_nLogicHandle < 0) return MEC_ERROR_NO_LISTING;
  m_nLogicMode = 0;
  std::vector<std::string> folders;
  if (const Dir_Item* item = FindDir(m_uLogicDirID)) SplitString(folders, item->szFolders, '\0', sizeof item->szFolders);
  if (folders.empty()) {
    EndLogicListing();
    return MEC_ERROR_NO_MORE_RECORDS;
  }
  if (m_nLogicFolderIndex < 0) {
    EndLogicListing();
    return MEC_ERROR_FAILURE;
  }
  return ScanLogicFolders(folders, record);
}

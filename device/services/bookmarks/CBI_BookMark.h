#pragma once
// LinkService: the device object's bookmark object.
//
//   CBI_BookMark_Base       the PC store's bookmarks, and the phone's over its
//                           record commands, mirrored into the PC store as
//                           location 1 (BookMarkPhone.cpp)
//   CBI_BookMark_Diag_Base  the same for an Android phone
//
// The public operations route through domain::Route (Route.h): the PC
// store to the Pc slots, the phone to the Me ones; any other location
// answers MEC_ERROR_NOT_SUPPORTED (counts 0), a null record
// MEC_ERROR_MISSING_ARGUMENT.
#include "device/services/domain/DomainStore.h"
#include "device/types/MecCallbacks.h"
#include "device/types/MecRecords.h"
#include "device/types/MecTypes.h"

class CBI_BookMark_Base {
 public:
  CBI_BookMark_Base();
  CBI_BookMark_Base(const CBI_BookMark_Base&) = delete;
  CBI_BookMark_Base& operator=(const CBI_BookMark_Base&) = delete;

  // ---- public operations the device object calls

  _MEC_ERROR LoadBookMark(_MEC_LOCATION location);
  int GetBookMarkCount(_MEC_LOCATION location);
  _MEC_ERROR GetFirstBookMark(_MEC_BOOKMARK_RECORD* record);
  _MEC_ERROR GetNextBookMark(_MEC_BOOKMARK_RECORD* record);
  _MEC_ERROR DeleteBookMark(UINT index, _MEC_LOCATION location);
  _MEC_ERROR DeleteAllBookMark(_MEC_LOCATION location);
  // A new bookmark at the record's location; its index is written back.
  _MEC_ERROR SaveBookMark(_MEC_BOOKMARK_RECORD* record);
  // Overwrites the bookmark of the record's location and bmIndex.
  _MEC_ERROR SetBookMark(_MEC_BOOKMARK_RECORD* record);

  // ---- virtual operations, in slot order

  // The current local time (month 1 to 12, millisecond 0).
  virtual void GetCurTime(_MEC_DATE_TIME* time);
  virtual _MEC_ERROR LoadBookMarkFromPc();
  virtual _MEC_ERROR LoadBookMarkFromMe();
  virtual int GetPcBookMarkCount();
  virtual int GetMeBookMarkCount();
  virtual _MEC_ERROR GetPcFirstBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR GetMeFirstBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR GetPcNextBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR GetMeNextBookMark(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR DeletePcBookMark(UINT index);
  virtual _MEC_ERROR DeleteMeBookMark(UINT index);
  virtual _MEC_ERROR DeleteAllPcBookMark();
  virtual _MEC_ERROR DeleteAllMeBookMark();
  virtual _MEC_ERROR SaveBookMarkToPc(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR SaveBookMarkToMe(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR SetBookMarkToPc(_MEC_BOOKMARK_RECORD* record);
  virtual _MEC_ERROR SetBookMarkToMe(_MEC_BOOKMARK_RECORD* record);

  // The device object deletes its bookmark object through this class.
  virtual ~CBI_BookMark_Base();

  // Written by the device object; once per bookmark of a load.
  MEC_BOOKMARK_DOWNLOADING_CALLBACK m_pfnBookMarkDownLoading = nullptr;

 protected:
  domain::DomainStore m_store{MEC_MODULE_BOOKMARKS};
};

// An Android phone (BookMarkDiag.cpp): the even slots 2 to 16.
class CBI_BookMark_Diag_Base : public CBI_BookMark_Base {
 public:
  CBI_BookMark_Diag_Base();
  ~CBI_BookMark_Diag_Base() override;

  _MEC_ERROR LoadBookMarkFromMe() override;
  int GetMeBookMarkCount() override;
  _MEC_ERROR GetMeFirstBookMark(_MEC_BOOKMARK_RECORD* record) override;
  _MEC_ERROR GetMeNextBookMark(_MEC_BOOKMARK_RECORD* record) override;
  _MEC_ERROR DeleteMeBookMark(UINT index) override;
  _MEC_ERROR DeleteAllMeBookMark() override;
  _MEC_ERROR SaveBookMarkToMe(_MEC_BOOKMARK_RECORD* record) override;
  _MEC_ERROR SetBookMarkToMe(_MEC_BOOKMARK_RECORD* record) override;
};

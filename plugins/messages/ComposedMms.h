#pragma once
// ComposedMms: what the messages window keeps between opening the MMS
// composer and the composer's hand-back, and what it decides about a
// composed MMS without a window: the composer it started, the texts of the
// last send or save notice, the edit a hand-back belongs to (the compose
// dialog's too), the store a composed MMS goes to, the records of a draft and
// of a send, and the copy of the composed file in "MMSData".
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "plugins/messages/KeptHandOvers.h"
#include "plugins/messages/MessagesSend.h"
#include "plugins/messages/MmsEditorLink.h"
#include "plugins/messages/StoredMessage.h"

namespace messages {

// The most receivers of a composed MMS.
inline constexpr int kMaxMmsReceivers = 10;

class ComposedMms {
 public:
  // ---- the composers whose notices are taken: those this window started,
  // and any other process of this user that runs the composer program (one
  // left open across a restart of the main program), told by what it runs,
  // not by who started it.
  // A start joins those still running: a second composer ends at once (one
  // per user) and never replaces the one the user works in, whose notices
  // would otherwise go unanswered. Ended ones are let go at each start, so
  // no other program that gets one's id is taken for it.
  void ComposerStarted(int pid);
  // The last one started.
  int ComposerPid() const { return m_composers.empty() ? 0 : m_composers.back(); }
  // The composer program's path (empty: only the composers started count).
  void SetComposerProgram(std::string program) { m_composerProgram = std::move(program); }
  bool FromComposer(uint32_t senderPid) const;
  // The texts of a send or save notice; the next one replaces them.
  void TakeTexts(const EditorTexts& texts) {
    m_subject = texts.subject;
    m_path = texts.path;
    m_receivers = texts.receivers;
  }
  const std::u16string& Subject() const { return m_subject; }
  const std::u16string& Path() const { return m_path; }
  const std::u16string& Receivers() const { return m_receivers; }

  // ---- the hand-overs taken
  // A Send or a Save of a composer, taken as soon as its file is copied
  // (the composer is answered then, and ends), and carried out in turn from
  // the window's queue; or one refused before anything was copied, with the
  // notice that says why. It carries everything it is carried out with, as
  // it was when it was taken: a SIM choice or a notice of one lets the
  // window take others meanwhile, and none of theirs may become its own.
  struct HandOver {
    EditorTexts texts;
    uint32_t composer = 0;  // its process
    std::string copy;       // the composed file's copy in "MMSData"
    std::string record;     // its record in "MMSHandOver" (KeptHandOvers.h)
    const char16_t* refusal = nullptr;
    // The message its composer was opened for, as it was when the
    // hand-over was taken (that composer ends then).
    std::optional<StoredMessage> edit;
    // For a composer left open across a restart, the message the run
    // before bound it to (its place and kind), looked up in its store when
    // the hand-over is carried out: that store may not be read yet.
    std::optional<KeptHandOver> editBinding;
    // The store shown and the SIM the settings chose when it was taken.
    int store = MEC_LOCATION_PC;
    SimChoice sim;
  };
  // Whether a hand-over of composer run `pid` was taken (its number in
  // `number`): one Send or Save of a run is carried out, so a hand-over the
  // composer gave up on that was taken after all, and one made again, never
  // go twice.
  bool TakenFrom(uint32_t pid, uint32_t& number) const;
  // Queues `handOver`; one with a copy counts as taken from its composer,
  // and its record as this run's own.
  void Queue(HandOver handOver);
  // Whether a record in "MMSHandOver" is of a hand-over this run took (it
  // is carried out here, never filed as one a run before left).
  bool OwnRecord(const std::string& record) const { return m_ownRecords.count(record) != 0; }
  // The next hand-over to carry out, its texts made the current ones (what
  // the window shows of the last notice; the hand-over is carried out with
  // its own).
  std::optional<HandOver> NextHandOver();
  bool HandOverWaits() const { return !m_handOvers.empty(); }

  // ---- the edit a hand-back belongs to
  // The compose dialog's: set by its edit command, cleared by a new message
  // or reply.
  void SetEditMode(bool edit) { m_editMode = edit; }
  bool EditMode() const { return m_editMode; }
  // The message composer run `composer` was opened for (edit or forward):
  // only that run's hand-back saves over it or replaces it, never another
  // composer's (one started from its program, or a New MMS). Dropped once
  // that run's hand-over is taken, when it closes, and when it has ended.
  void Edit(uint32_t composer, StoredMessage record) {
    m_editMode = true;
    m_edits[composer] = std::move(record);
  }
  void DropEdit(uint32_t composer) { m_edits.erase(composer); }
  const StoredMessage* EditOf(uint32_t composer) const;

  // ---- rules
  // The store a composed MMS goes to: the PC when it is shown, else the
  // phone memory (an MMS is never stored on a SIM).
  static int TargetStore(int currentStore);
  // The notice that refuses a send to `receivers`: more than ten, or none
  // (empty items between ";" do not count); null when it may go.
  static const char16_t* SendRefusal(const std::u16string& receivers);

  // A save as a draft, planned before the file is copied: whether it works
  // on the message `edit` the composer was opened for, and for a new draft the store whose room is
  // counted first (-1: none, a SIM shown) with the notice when it is full.
  struct DraftPlan {
    bool edit = false;
    int roomStore = -1;
    const char16_t* fullKey = nullptr;
  };
  static DraftPlan PlanDraft(int currentStore, bool edit);
  // How a draft's record is stored: as a new message, over its stored self,
  // or not at all (an edited message of another status).
  enum class DraftStore { New, Replace, None };
  // The draft's record of the notice `texts` with the composed file's copy
  // `copy`. An edited record keeps the status of the message the composer
  // opened: the list's selection by the time of the save may be none (a
  // fetch for a forward shows the folder again) or another message. A draft
  // stored over itself stays where it is, whatever store is shown: its
  // index names it in its own store only.
  static DraftStore DraftRecord(const StoredMessage* edit, int currentStore, const uint32_t (&boxIds)[8],
                                const std::string& copy, const EditorTexts& texts, StoredMessage& record);

  // The record of a send of the notice `texts` from `currentStore` through
  // SIM `sim` (0: one SIM) with the copy `copy`, a draft of the target store
  // until it is sent.
  static StoredMessage SendRecord(int currentStore, const uint32_t (&boxIds)[8], int sim, const std::string& copy,
                                  const EditorTexts& texts);
  // The edited draft a send replaces once its message is filed; none
  // outside an edit or for an edited message that is no draft.
  static std::optional<StoredMessage> ReplacedDraft(const StoredMessage* edit);

  // ---- the composed file
  // Copies the composed file of `notice` into "MMSData" with a name of the
  // time now, as a whole message: the notice's receivers and subject in its
  // header fields, then the body the composer wrote. The copy's path
  // (UTF-8), empty when it could not be read or written.
  static std::string CopyComposedFile(const EditorTexts& notice);
  // A copy no store kept.
  static void RemoveCopy(const std::string& copy);
  // Fills `record` with the composed message: kind, receivers (at most 999
  // characters), the copy, its size and body offset, the subject.
  static void FillMessage(StoredMessage& record, const std::string& copy, const std::u16string& receivers,
                          const std::u16string& subject);
  // The message of copy `copy` and its texts as a draft of `location`
  // (SIM `sim`): what a send starts from, and what a hand-over a run before
  // left becomes.
  static StoredMessage MessageDraft(const std::string& copy, const std::u16string& receivers,
                                    const std::u16string& subject, int sim, int location, const uint32_t (&boxIds)[8]);

 private:
  std::vector<int> m_composers;
  std::map<uint32_t, uint32_t> m_taken;  // composer process -> the hand-over taken
  std::deque<HandOver> m_handOvers;
  std::set<std::string> m_ownRecords;
  std::string m_composerProgram;
  std::u16string m_subject, m_path, m_receivers;
  bool m_editMode = false;
  std::map<uint32_t, StoredMessage> m_edits;  // composer process -> the message it was opened for
};

}  // namespace messages

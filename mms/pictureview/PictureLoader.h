#pragma once
// PictureLoader: the pictures of a window's areas, read from their files off
// the window's thread. A file is decoded once, on a job of the toolkit's
// base, and drawn at once for every area size the window gave (a GIF as
// its frames, each drawn at that size); the copies of the last files shown
// are kept, so that showing a slide again costs nothing. What a load made
// comes back on the window's thread; only the newest file asked for is
// handed over, so a quick run through the slides never shows an older
// picture last. A decode no longer wanted is asked to end (a GIF's ends at
// once), and a window that closes never waits for one: it is let go.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "mms/pictureview/PictureArea.h"
#include "ui/toolkit/Job.h"

namespace pictureview {

class PictureLoader {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };
  // One copy per size given, in that order (null where nothing can be drawn:
  // a file that is no picture, or unreadable).
  using Shown = std::vector<std::shared_ptr<const ShownPicture>>;
  using Ready = std::function<void(const std::u16string& path, const Shown& shown)>;

  // `kept`: how many files' copies are kept, and in how much memory at
  // most (the newest is kept whatever it takes).
  explicit PictureLoader(size_t kept = 24, int64_t keptBytes = kKeptBytes);
  static constexpr int64_t kKeptBytes = 64LL << 20;
  ~PictureLoader();
  PictureLoader(const PictureLoader&) = delete;
  PictureLoader& operator=(const PictureLoader&) = delete;

  // Set on the window's thread before the first Load.
  void SetSizes(std::vector<Size> sizes);
  void OnReady(Ready ready);

  // Shows `path`: what is kept of it (the same file, unchanged since) is
  // handed to Ready before Load returns; otherwise the file is decoded on
  // the job and Ready runs on this thread once it is done, unless another
  // Load came meanwhile. An empty path only drops what was asked before.
  void Load(const std::u16string& path);
  // Whether a file asked for is still being read.
  bool Pending() const { return !wanted_.empty(); }
  // The decode of a file without a window: what Load hands over for it. A
  // GIF by its content, whatever its name, is read as an animation within
  // the picture bounds; any other picture through the picture library.
  // Nothing once `stop` is set (a GIF's decode ends as it sees it).
  static Shown Decode(const std::u16string& path, const std::vector<Size>& sizes,
                      const std::atomic<bool>* stop = nullptr);
  // Whether that decode finds anything to show in the file, at any size
  // (nothing is drawn). False once `stop` is set.
  static bool ShowsSomething(const std::u16string& path, const std::atomic<bool>* stop = nullptr);
  // Lets the decode under way go, without waiting for it: it is asked to
  // end, and what it made is dropped. A loader that goes does the same; the
  // job of a decode still under way then ends on this thread once the
  // decode has (at the next Load of any loader of the thread, or with the
  // thread).
  void Stop();

 private:
  struct Stamp {
    int64_t size = -1;
    int64_t modified = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Kept {
    std::u16string path;
    Stamp stamp;
    Shown shown;
  };
  struct Result {
    std::u16string path;
    Stamp stamp;
    Shown shown;
  };
  static Stamp StampOf(const std::u16string& path);
  void Start(const std::u16string& path);
  // `cut`: the decode was asked to end: nothing of it is kept or shown.
  void Ended(bool cut);
  const Kept* Find(const std::u16string& path, const Stamp& stamp) const;

  size_t kept_;
  int64_t keptBytes_;
  std::vector<Size> sizes_;
  Ready ready_;
  std::list<Kept> cache_;  // the newest first
  std::u16string wanted_;
  std::shared_ptr<Result> running_;
  std::unique_ptr<toolkit::Job> job_;
  // The decodes of this loader's job under way, the one let go included.
  std::shared_ptr<std::atomic<int>> decoding_;
};

}  // namespace pictureview

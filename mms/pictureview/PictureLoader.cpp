#include "mms/pictureview/PictureLoader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "mms/slides/PictureKind.h"
#include "platform/core/utf.h"
#include "platform/gdi/animation.h"

namespace pictureview {

namespace {

int64_t BytesOf(const PictureLoader::Shown& shown) {
  int64_t bytes = 0;
  for (const auto& s : shown)
    if (s) bytes += s->Bytes();
  return bytes;
}

// The jobs of loaders that went while their decode was under way (the
// window closed): a job's thread is joined when the job ends, which would
// hold the closing window until the decode was over (a GIF 80 s). Each ends
// here once its decode has, on the thread that started it, or with the
// thread: the list's end ends them, each waiting for its thread.
struct LetGoJob {
  std::unique_ptr<toolkit::Job> job;
  std::shared_ptr<std::atomic<int>> decoding;
};

// Set once this thread's list has gone. A thread's objects go before the
// process's statics, so a loader that is a static itself (the preview's
// dialog is one) goes after the list of its thread: its job, parked in a
// list already gone, would be neither ended nor joined, and its decode
// would run on through the statics' end.
thread_local bool letGoJobsGone = false;

struct LetGoList {
  std::vector<LetGoJob> jobs;
  ~LetGoList() { letGoJobsGone = true; }
};

std::vector<LetGoJob>& LetGoJobs() {
  thread_local LetGoList list;
  return list.jobs;
}

void EndLetGoJobs() {
  if (letGoJobsGone) return;
  std::erase_if(LetGoJobs(), [](const LetGoJob& g) { return g.decoding->load() == 0; });
}

}  // namespace

PictureLoader::PictureLoader(size_t kept, int64_t keptBytes)
    : kept_(kept),
      keptBytes_(keptBytes),
      job_(std::make_unique<toolkit::Job>()),
      decoding_(std::make_shared<std::atomic<int>>(0)) {
  job_->OnEnd([this](const toolkit::JobResult& result) { Ended(result.end == toolkit::JobResult::End::Cancelled); });
}

PictureLoader::~PictureLoader() {
  Stop();
  if (decoding_->load() > 0) {
    // Nothing of it reaches this loader any more.
    job_->OnEnd(nullptr);
    // No list to leave it in: the decode, asked to end, is waited for here
    // (a GIF's ends at once), so that no thread outlives the process's end.
    if (letGoJobsGone) job_.reset();
    else LetGoJobs().push_back({std::move(job_), decoding_});
  }
}

void PictureLoader::SetSizes(std::vector<Size> sizes) {
  sizes_ = std::move(sizes);
  cache_.clear();
}

void PictureLoader::OnReady(Ready ready) { ready_ = std::move(ready); }

PictureLoader::Stamp PictureLoader::StampOf(const std::u16string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file(velmar::Utf16ToUtf8(path));
  const auto size = fs::file_size(file, ec);
  if (ec) return {};
  const auto modified = fs::last_write_time(file, ec);
  if (ec) return {};
  return {static_cast<int64_t>(size), static_cast<int64_t>(modified.time_since_epoch().count())};
}

const PictureLoader::Kept* PictureLoader::Find(const std::u16string& path, const Stamp& stamp) const {
  for (const Kept& k : cache_)
    if (k.path == path && k.stamp == stamp) return &k;
  return nullptr;
}

PictureLoader::Shown PictureLoader::Decode(const std::u16string& path, const std::vector<Size>& sizes,
                                           const std::atomic<bool>* stop) {
  const std::string file = velmar::Utf16ToUtf8(path);
  const auto stopped = [stop] { return stop && stop->load(); };
  Shown shown;
  if (mmsslides::DetectPictureFile(file) == mmsslides::PictureKind::kGif) {
    velmar::gdi::PictureFrames frames;
    frames.Load(file, stop);
    for (const Size& s : sizes) {
      if (stopped()) return {};
      shown.push_back(ShownPicture::Draw(frames, s.width, s.height));
    }
    return shown;
  }
  CImageFiltersP picture;
  picture.OpenImageFromFile(file.c_str());
  for (const Size& s : sizes) {
    if (stopped()) return {};
    shown.push_back(ShownPicture::Draw(picture, s.width, s.height));
  }
  return shown;
}

bool PictureLoader::ShowsSomething(const std::u16string& path, const std::atomic<bool>* stop) {
  const std::string file = velmar::Utf16ToUtf8(path);
  bool some;
  if (mmsslides::DetectPictureFile(file) == mmsslides::PictureKind::kGif) {
    velmar::gdi::PictureFrames frames;
    some = frames.Load(file, stop) && frames.FrameCount() > 0;
  } else {
    CImageFiltersP picture;
    picture.OpenImageFromFile(file.c_str());
    some = picture.IsEmptyOrNot() != 0;
  }
  return some && !(stop && stop->load());
}

void PictureLoader::Load(const std::u16string& path) {
  wanted_.clear();
  // A decode of another file is no longer wanted: asked to end, so that
  // the file asked for now starts as soon as it has (a GIF's at once).
  if (job_->Running() && running_ && running_->path != path) job_->Cancel();
  if (path.empty()) return;
  const Stamp stamp = StampOf(path);
  if (const Kept* kept = Find(path, stamp)) {
    // The newest first: the copies shown last stay longest.
    const Shown shown = kept->shown;
    cache_.splice(cache_.begin(), cache_, std::find_if(cache_.begin(), cache_.end(), [&](const Kept& k) { return &k == kept; }));
    if (ready_) ready_(path, shown);
    return;
  }
  wanted_ = path;
  // One decode at a time: a file asked for while another is read waits for
  // its end (only the newest is started then).
  if (!job_->Running()) Start(path);
}

void PictureLoader::Start(const std::u16string& path) {
  EndLetGoJobs();
  auto result = std::make_shared<Result>();
  result->path = path;
  running_ = result;
  // Counted in before the decode starts, out however it ends.
  struct Over {
    std::shared_ptr<std::atomic<int>> count;
    ~Over() {
      if (count) count->fetch_sub(1);
    }
  };
  decoding_->fetch_add(1);
  Over notStarted{decoding_};
  if (job_->Start([result, sizes = sizes_, decoding = decoding_](toolkit::JobContext& job) {
        const Over over{decoding};
        result->stamp = StampOf(result->path);
        result->shown = Decode(result->path, sizes, &job.StopFlag());
        return MEC_ERROR_SUCCESS;
      }))
    notStarted.count.reset();
}

void PictureLoader::Ended(bool cut) {
  std::shared_ptr<Result> done = std::move(running_);
  if (cut) done.reset();
  if (done && done->stamp.size >= 0) {
    cache_.push_front(Kept{done->path, done->stamp, done->shown});
    // The frames of a few animations can take what a hundred still
    // pictures do.
    int64_t bytes = 0;
    for (const Kept& k : cache_) bytes += BytesOf(k.shown);
    while (cache_.size() > 1 && (cache_.size() > kept_ || bytes > keptBytes_)) {
      bytes -= BytesOf(cache_.back().shown);
      cache_.pop_back();
    }
  }
  // The file asked for, as it was read: a file written anew under the same
  // name meanwhile (the preview's part files of the next message) is read
  // again.
  if (done && done->path == wanted_ && done->stamp == StampOf(wanted_)) {
    wanted_.clear();
    if (ready_) ready_(done->path, done->shown);
    return;
  }
  if (wanted_.empty()) return;
  // Asked for while the last one was read: from what is kept, or read now.
  const std::u16string next = wanted_;
  Load(next);
}

void PictureLoader::Stop() {
  // Let go, never waited for: a window closed during a decode stayed until
  // the decode was over (a GIF of a camera's size 80 s).
  job_->Abandon();
  running_.reset();
  wanted_.clear();
}

}  // namespace pictureview

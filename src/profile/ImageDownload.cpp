// ImageDownload: the cache, the shared fetch and the downloader component.
#include "profile/ImageDownload.h"

#include <optional>
#include <span>
#include <utility>

#include "appstate/Global.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Widgets.h"

namespace {

// Downloads pictures, decodes them, keeps them in a size-limited cache and puts them on textures.
// An enabled ImageDownload starts a routine that ends in FetchImage, which answers at once from
// ImageCache or adds the caller to the address's entry in Waiting(). When the download arrives,
// the picture goes into the cache first and then to the waiting callers, Show among them. Cache
// and waiting list are app-wide and take no lock.
std::size_t SizeOf(const engine::Image& image) { return image.rgba.size(); }

// Each address on its way: the Global whose client fetches it (its requests end with it) and the
// callers waiting for it.
struct Download {
  engine::Handle<Global> by;
  std::vector<std::function<void(std::shared_ptr<engine::Image>)>> callers;
};
std::map<std::string, Download>& Waiting() {
  static std::map<std::string, Download> waiting;
  return waiting;
}

}  // namespace

ImageCache& ImageCache::Shared() {
  static ImageCache cache;
  return cache;
}

std::shared_ptr<engine::Image> ImageCache::Find(const std::string& url) {
  auto it = byUrl_.find(url);
  if (it == byUrl_.end()) return nullptr;
  // Splicing moves the list node without copying it, so the iterators held in byUrl_ stay valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->image;
}

void ImageCache::Keep(const std::string& url, std::shared_ptr<engine::Image> image) {
  if (!image) return;
  // A picture already kept for the address is taken out with its size, so bytes_ stays the sum
  // over entries_.
  if (auto it = byUrl_.find(url); it != byUrl_.end()) {
    bytes_ -= SizeOf(*it->second->image);
    entries_.erase(it->second);
    byUrl_.erase(it);
  }
  bytes_ += SizeOf(*image);
  entries_.push_front({url, std::move(image)});
  byUrl_[url] = entries_.begin();
  // With 46 MB kept, a new 4 MB picture makes 50, so entries leave from the back until at most 48
  // MB remain. The newest stays even when it alone is over the limit.
  while (bytes_ > kMaxBytes && entries_.size() > 1) {
    bytes_ -= SizeOf(*entries_.back().image);
    byUrl_.erase(entries_.back().url);
    entries_.pop_back();
  }
}

void ImageCache::Clear() {
  entries_.clear();
  byUrl_.clear();
  bytes_ = 0;
  Waiting().clear();
}

void FetchImage(const std::string& url, std::function<void(std::shared_ptr<engine::Image>)> done) {
  if (url.empty()) return;
  if (auto cached = ImageCache::Shared().Find(url)) {
    if (done) done(std::move(cached));
    return;
  }
  Download& waiting = Waiting()[url];
  waiting.callers.push_back(std::move(done));
  // Once the Global that was fetching is gone, this handle is empty: the request starts again and
  // also serves the callers left waiting.
  if (waiting.by) return;  // already on its way
  if (!Global::Instance()) engine::GameObject::Create("Global")->AddComponent<Global>();
  waiting.by = Global::Instance();
  ++ImageCache::Shared().downloads;
  Global::Instance()->http().Get(url, [url](const net::HttpResult& result) {
    // The callers are taken out and the entry erased before anything else, so after a failure the
    // next ask starts afresh.
    auto callers = std::move(Waiting()[url].callers);
    Waiting().erase(url);
    std::optional<engine::Image> decoded;
    if (result.ok)
      decoded = engine::DecodeImage(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(result.body.data()),
                                                             result.body.size()));
    if (!decoded) {
      // A failure is not kept: the next ask downloads again.
      engine::LogError("Error downloading image: " +
                       (result.ok ? std::string("the data is not a PNG or JPEG image") : result.error));
      return;
    }
    auto image = std::make_shared<engine::Image>(std::move(*decoded));
    ImageCache::Shared().Keep(url, image);
    for (auto& call : callers)
      if (call) call(image);
  });
}

void ImageDownload::OnEnable() { StartRoutine(Download(engine::Handle<ImageDownload>(this))); }

void ImageDownload::OnDestroy() { downloaded_.reset(); }

engine::Routine ImageDownload::Download(engine::Handle<ImageDownload> self) {
  co_await engine::WaitSeconds(kFirstWaitSeconds);
  if (!self) co_return;
  // The wait also ends when the component is gone, hence the second check of self after it.
  co_await engine::WaitUntil([self] { return !self || !self->url.empty(); });
  if (!self) co_return;
  self->fetching_ = true;
  FetchImage(self->url, [self](std::shared_ptr<engine::Image> image) {
    if (self) self->Show(std::move(image));
  });
}

void ImageDownload::Show(std::shared_ptr<engine::Image> image) {
  if (!image) return;
  downloaded_ = image;
  auto* texture = gameObject()->GetComponent<engine::Texture>();
  if (!texture) return;
  texture->image = image;
  if (pixelPerfect) {
    texture->width = static_cast<float>(image->width);
    texture->height = static_cast<float>(image->height);
  }
}

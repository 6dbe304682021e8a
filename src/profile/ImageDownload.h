// ImageDownload: a picture fetched from an address and shown on its object's texture, through one
// app-wide cache of downloaded pictures.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Image.h"
#include "engine/Routine.h"

// Downloaded pictures by address, the least recently used dropped first once they hold more than
// kMaxBytes of pixels. Main thread only.
class ImageCache {
 public:
  static constexpr std::size_t kMaxBytes = 48u * 1024 * 1024;
  static ImageCache& Shared();

  // The picture kept for the address (now the most recently used), or null.
  std::shared_ptr<engine::Image> Find(const std::string& url);
  void Keep(const std::string& url, std::shared_ptr<engine::Image> image);
  void Clear();
  std::size_t count() const { return entries_.size(); }
  std::size_t bytes() const { return bytes_; }
  // Fetches that went to the network, for tests and the log.
  int downloads = 0;

 private:
  struct Entry {
    std::string url;
    std::shared_ptr<engine::Image> image;
  };
  std::list<Entry> entries_;  // most recently used first
  std::map<std::string, std::list<Entry>::iterator> byUrl_;
  std::size_t bytes_ = 0;
};

// The picture at url, from the cache or else downloaded (callers asking for an address already on
// its way share its one download). done gets the picture; a failed download is logged and done is
// not called. Needs the app's Global (made when missing).
void FetchImage(const std::string& url, std::function<void(std::shared_ptr<engine::Image>)> done);

// On an object with a Texture. Each time it is enabled: waits 0.25 s, then for `url` to be set,
// then fetches the picture and shows it on the texture (sized to the picture with pixelPerfect).
// A failure leaves the texture as it was.
class ImageDownload : public engine::Component {
 public:
  static constexpr float kFirstWaitSeconds = 0.25f;
  std::string url;
  bool pixelPerfect = true;

  void OnEnable() override;
  void OnDestroy() override;
  // The picture shown, once downloaded.
  const std::shared_ptr<engine::Image>& downloaded() const { return downloaded_; }
  // True from the moment the fetch was asked for.
  bool fetching() const { return fetching_; }

 private:
  static engine::Routine Download(engine::Handle<ImageDownload> self);
  void Show(std::shared_ptr<engine::Image> image);
  std::shared_ptr<engine::Image> downloaded_;
  bool fetching_ = false;
};

// Gzip and zlib compression in memory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vuvodez {

inline constexpr int MAXIMUM_WINDOWBITS = 15;
// Added to the window bits, it asks for a gzip wrapper.
inline constexpr int GZIP_WINDOWBITS = 16;

// One gzip member.
std::string gzip_data(std::string_view data);
// Takes a gzip or a zlib stream: every member of a gzip file, in order, and the zero bytes that may pad it
// out. Nothing, and never a part, when it is corrupt or cut short, or when other bytes that open no member
// follow it.
std::optional<std::string> un_gzip_data(std::string_view bytes);

// A compressor or decompressor that is fed bit by bit.
class ZlibStream {
 public:
  enum class Flush { kNone, kSync, kFull, kFinish };

  // Both throw an Error for a level or window size that zlib does not have. The defaults are level 6, a zlib
  // wrapper and zlib's own memory level; without window bits `inflate` tells gzip from zlib by itself.
  static ZlibStream deflate(std::optional<int> level = {}, std::optional<int> window_bits = {},
                            std::optional<int> memory_level = {});
  static ZlibStream inflate(std::optional<int> window_bits = {});

  ZlibStream(ZlibStream&&) noexcept;
  ZlibStream& operator=(ZlibStream&&) noexcept;
  ~ZlibStream();

  // The output that this input releases. Nothing for corrupt input, or for input after the stream's end. A
  // gzip file is a series of members: a gzip stream ends with each, and reads on into a gzip member that
  // follows, or through zero bytes that pad the file after its last member.
  std::optional<std::string> feed(std::string_view input, Flush flush = Flush::kNone);
  // The same output appended to `output`, which keeps its capacity from call to call. False, and `output` as
  // it was, for corrupt input or input after the stream's end.
  bool feed(std::string_view input, Flush flush, std::string& output);
  bool has_ended() const;
  // Starts the stream again with the same settings and the memory it has, as if it were new.
  void reset();

 private:
  struct State;
  explicit ZlibStream(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace vuvodez

// `vuvodez_chat_data_pack`: the state of one chat connection's byte stream, and the frames it makes and
// reads. Each direction has its own running RC4 keystream; contents may be deflated on one stream per
// direction.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vuvodez/core/module.h"

namespace vuvodez {

// The parts of a request frame.
struct ChatFrameParts {
  std::string rpc_header;  // The login prefix; only the first frame of a connection carries it.
  Value content_header;    // A map; nil counts as empty, another kind than a table is an Error.
  Value content_body;      // The message record; likewise.
  bool encode_empty_array = false;
};

struct ChatFrame {
  Value header;   // A map of texts.
  Value message;  // Nil when the content is empty or not JSON.
};

class ChatDataPack final : public Module {
 public:
  explicit ChatDataPack(Sdk& sdk);
  ~ChatDataPack() override;

  // Chooses the login version and the key, and sets up both ciphers. Before each connection.
  void init();
  // The whole frame, length included, in a buffer of the data pack that the next `pack_data` reuses. An
  // Error when the header cannot be written.
  std::string_view pack_data(const ChatFrameParts& parts);
  // The payload of one frame, without its length; nothing (after a warning record) when it does not decode.
  std::optional<ChatFrame> unpack_data(std::string_view payload);
  // When a connection is established: fresh streams, the login prefix again, no compression.
  void reset();
  bool is_support_deflate() const { return true; }

  void describe(Exports& exports) override;

 private:
  struct Streams;
  std::unique_ptr<Streams> streams_;
};

}  // namespace vuvodez

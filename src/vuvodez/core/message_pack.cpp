#include "vuvodez/core/message_pack.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <msgpack.hpp>
#include <optional>

#include "vuvodez/core/value_builder.h"

namespace vuvodez::message_pack {
namespace {

// Whether the bytes hold one whole value and nothing after it, read by `visitor`. A value followed by more
// bytes is no message of its own: those bytes are a second value or damage, and either way the bytes are
// refused, as the JSON reader refuses a text that goes on after its value.
template <class Visitor>
bool parse_whole(std::string_view bytes, Visitor& visitor) {
  size_t end = 0;
  return !bytes.empty() && msgpack::parse(bytes.data(), bytes.size(), end, visitor) && end == bytes.size();
}

class Decoder : public msgpack::null_visitor {
 public:
  explicit Decoder(detail::ValueBuilder& builder) : builder_(builder) {}

  bool visit_nil() { return add({}); }
  bool visit_boolean(bool flag) { return add(flag); }
  bool visit_positive_integer(uint64_t number) {
    return number <= INT64_MAX ? add(number) : add(static_cast<double>(number));
  }
  bool visit_negative_integer(int64_t number) { return add(number); }
  bool visit_float32(float number) { return add(number); }
  bool visit_float64(double number) { return add(number); }
  bool visit_str(const char* text, uint32_t size) { return add(size ? std::string_view(text, size) : ""); }
  bool visit_bin(const char* bytes, uint32_t size) { return visit_str(bytes, size); }
  bool visit_ext(const char*, uint32_t) { return false; }
  bool start_array(uint32_t) { return builder_.open(); }
  bool end_array() {
    builder_.close_list();
    return true;
  }
  bool start_map(uint32_t) { return builder_.open(); }
  bool end_map() { return builder_.close_map(); }

  Value result() const { return builder_.result(); }

 protected:
  bool add(Value value) {
    builder_.add(std::move(value));
    return true;
  }

  detail::ValueBuilder& builder_;  // Its keys come through `add`.
};

// Puts the fields of a map in their places without building the map, and checks the rest as Decoder does.
class FieldDecoder : public Decoder {
 public:
  FieldDecoder(detail::ValueBuilder& builder, std::initializer_list<std::string_view> names, Value* fields)
      : Decoder(builder), names_(names), fields_(fields) {}

  bool is_record() const { return is_record_ && depth_ == 0; }

  // A text key of the map is only looked at.
  bool visit_str(const char* text, uint32_t size) {
    if (!in_key_) return Decoder::visit_str(text, size);
    text_key_ = std::string_view(size ? text : "", size);
    return true;
  }
  bool visit_bin(const char* bytes, uint32_t size) { return visit_str(bytes, size); }
  bool start_map_key() {
    in_key_ = depth_ == 1;
    if (in_key_) text_key_.reset();
    return true;
  }
  bool end_map_key() {
    in_key_ = false;
    return true;
  }
  bool end_map_value() { return depth_ != 1 || take_field(); }

  bool start_array(uint32_t count) {
    in_key_ = false;
    ++depth_;
    return Decoder::start_array(count);
  }
  bool end_array() {
    --depth_;
    return Decoder::end_array();
  }
  bool start_map(uint32_t count) {
    in_key_ = false;
    if (depth_++ != 0) return Decoder::start_map(count);
    is_record_ = true;
    return builder_.open();
  }
  bool end_map() {
    if (--depth_ != 0) return Decoder::end_map();
    builder_.close_empty();
    return true;
  }

 private:
  // False for a key that a map cannot have.
  bool take_field() {
    Value value = builder_.take();
    if (!text_key_) return builder_.take().integer().has_value();
    for (size_t i = 0; i < names_.size(); ++i) {
      if (names_.begin()[i] == *text_key_) fields_[i] = std::move(value);
    }
    return true;
  }

  std::initializer_list<std::string_view> names_;
  Value* fields_;
  int depth_ = 0;
  bool is_record_ = false;
  bool in_key_ = false;
  std::optional<std::string_view> text_key_;
};

class Encoder {
 public:
  bool pack(const Value& value, int depth) {
    if (value.is_callback() || depth > kMaxDepth) return false;
    if (value.is_list()) return pack_array(value.items(), value.size(), depth);
    if (value.is_map()) return pack_map(value, depth);
    pack_scalar(value);
    return true;
  }

  template <class Items>
  bool pack_array(Items items, size_t count, int depth) {
    packer_.pack_array(static_cast<uint32_t>(count));
    for (const Value& item : items) {
      if (!pack(item, depth + 1)) return false;
    }
    return true;
  }

  // The packer's stream.
  void write(const char* bytes, size_t size) { out_.append(bytes, size); }
  std::string take() { return std::move(out_); }

 private:
  bool pack_map(const Value& record, int depth) {
    packer_.pack_map(static_cast<uint32_t>(record.size()));
    for (const auto& [key, value] : record.entries()) {
      pack_scalar(key);
      if (!pack(value, depth + 1)) return false;
    }
    return true;
  }

  void pack_scalar(const Value& value) {
    if (value.is_text()) {
      const std::string_view text = value.view();
      const auto size = static_cast<uint32_t>(text.size());
      packer_.pack_str(size).pack_str_body(text.data(), size);
    } else if (const auto whole = value.integer()) {
      packer_.pack_int64(*whole);
    } else if (const auto real = value.number()) {
      pack_real(*real);
    } else if (value.is_bool()) {
      value.truthy() ? packer_.pack_true() : packer_.pack_false();
    } else {
      packer_.pack_nil();
    }
  }

  // The packer sends a whole double as an integer, but takes 2^64 for one that fits into 64 bits, which is
  // undefined; from there on a double goes out as float64 here.
  void pack_real(double real) {
    if (!(real >= 0x1p64)) return void(packer_.pack_double(real));
    uint64_t bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    out_ += static_cast<char>(0xcb);
    for (int shift = 56; shift >= 0; shift -= 8) out_ += static_cast<char>(bits >> shift);
  }

  std::string out_;
  msgpack::packer<Encoder> packer_{*this};
};

}  // namespace

std::optional<std::string> encode(const Value& value) {
  Encoder encoder;
  if (!encoder.pack(value, 0)) return std::nullopt;
  return encoder.take();
}

std::optional<std::string> encode_array(Args items) {
  Encoder encoder;
  if (!encoder.pack_array(items, items.size(), 0)) return std::nullopt;
  return encoder.take();
}

std::vector<Value> decode_fields(std::string_view bytes, std::initializer_list<std::string_view> names) {
  std::vector<Value> fields(names.size());
  FieldReader().read(bytes, names, fields.data());
  return fields;
}

FieldReader::FieldReader()
    : builder_(std::make_unique<detail::ValueBuilder>(detail::ValueBuilder::Keys::kOwn)) {}

FieldReader::~FieldReader() = default;

void FieldReader::read(std::string_view bytes, std::initializer_list<std::string_view> names, Value* fields) {
  std::fill(fields, fields + names.size(), Value());
  builder_->reset();
  FieldDecoder decoder(*builder_, names, fields);
  try {
    if (parse_whole(bytes, decoder) && decoder.is_record()) return;
  } catch (const msgpack::unpack_error&) {
  }
  std::fill(fields, fields + names.size(), Value());
}

Value decode(std::string_view bytes) {
  detail::ValueBuilder builder(detail::ValueBuilder::Keys::kOwn);
  Decoder decoder(builder);
  try {
    return parse_whole(bytes, decoder) ? decoder.result() : Value();
  } catch (const msgpack::unpack_error&) {
    return {};  // A declared size that this platform cannot hold.
  }
}

}  // namespace vuvodez::message_pack

// Inflate bounded on both sides: every read of the stream is checked against
// its end, every write against the declared output, every back-reference
// against the output so far. Huffman codes decode through a table of their
// first kFastBits bits, longer codes by their canonical order.
#include "dao/internal/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/failure_catalogue.h"

namespace jetstruct::dao {
namespace {

constexpr int kMaxCodeLength = 15;
constexpr int kFastBits = 9;
constexpr size_t kLiteralLengthSymbols = 288;  // 286 and 287 take part in the fixed code only
constexpr size_t kDistanceSymbols = 32;        // 30 and 31 likewise
constexpr size_t kMaxLiteralLengthCodes = 286;
constexpr size_t kMaxDistanceCodes = 30;
constexpr size_t kCodeLengthSymbols = 19;
constexpr uint32_t kEndOfBlock = 256;
constexpr uint32_t kFirstLength = 257;
constexpr uint32_t kAdlerModulus = 65521;

// Length symbols 257..285 and distance symbols 0..29: base and extra bits.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code length code's lengths.
constexpr std::array<uint8_t, kCodeLengthSymbols> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

class Inflater {
 public:
  Inflater(std::span<const uint8_t> in, std::span<uint8_t> out, std::u16string_view database,
           base::SourceLocation where)
      : in_(in), out_(out), database_(database), where_(where) {}

  void Run() {
    ReadHeader();
    bool last = false;
    while (!last) {
      last = Bits(1) != 0;
      switch (Bits(2)) {
        case 0: StoredBlock(); break;
        case 1: FixedBlock(); break;
        case 2: DynamicBlock(); break;
        default: Fail();
      }
    }
    ToByteBoundary();
    uint32_t check = 0;
    for (int i = 0; i < 4; ++i) check = check << 8 | Bits(8);
    if (done_ != out_.size() || check != Adler32(out_)) Fail();
  }

 private:
  // A canonical Huffman code: how many codes of each length, the symbols in
  // code order, and for each kFastBits-bit prefix (bit-reversed, as codes
  // arrive) the symbol and length of a code no longer than that, or 0.
  struct Code {
    std::array<uint16_t, kMaxCodeLength + 1> count{};
    std::array<uint16_t, kLiteralLengthSymbols> symbol{};
    std::array<uint16_t, 1 << kFastBits> fast{};
  };

  [[noreturn]] void Fail() const { base::Raise(base::FailureKind::kCorruptDatabase, database_, where_); }

  void Refill() {
    while (held_ <= 56 && next_ < in_.size()) {
      bits_ |= uint64_t{in_[next_++]} << held_;
      held_ += 8;
    }
  }

  void Need(int n) {
    if (held_ < n) {
      Refill();
      if (held_ < n) Fail();
    }
  }

  uint32_t Bits(int n) {
    Need(n);
    const auto value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    held_ -= n;
    return value;
  }

  // Drops the bits to the next byte and gives whole bytes held back to the input.
  void ToByteBoundary() {
    next_ -= static_cast<size_t>(held_ / 8);
    bits_ = 0;
    held_ = 0;
  }

  void ReadHeader() {
    const uint32_t cmf = Bits(8);
    const uint32_t flg = Bits(8);
    constexpr uint32_t kDeflateMethod = 8;
    constexpr uint32_t kMaxWindowLog = 7;  // a 32K window
    constexpr uint32_t kPresetDictionary = 0x20;
    if ((cmf & 0x0F) != kDeflateMethod || cmf >> 4 > kMaxWindowLog || (cmf << 8 | flg) % 31 != 0 ||
        (flg & kPresetDictionary) != 0) {
      Fail();
    }
  }

  void StoredBlock() {
    ToByteBoundary();
    if (in_.size() - next_ < 4) Fail();
    const uint32_t length = in_[next_] | uint32_t{in_[next_ + 1]} << 8;
    const uint32_t complement = in_[next_ + 2] | uint32_t{in_[next_ + 3]} << 8;
    next_ += 4;
    if ((length ^ 0xFFFF) != complement) Fail();
    if (in_.size() - next_ < length || out_.size() - done_ < length) Fail();
    std::memcpy(out_.data() + done_, in_.data() + next_, length);
    next_ += length;
    done_ += length;
  }

  // Builds `code` from each symbol's code length (0: no code). A set that
  // would need more codes of a length than there are is refused, and so is
  // one that leaves codes unused, but for the single code of one bit a
  // one-symbol alphabet has (`allow_single`); no codes at all is left for
  // the caller to refuse or not.
  void Build(std::span<const uint8_t> lengths, Code& code, bool allow_single) const {
    code.count.fill(0);
    for (const uint8_t length : lengths) ++code.count[length];
    code.count[0] = 0;
    int left = 1;
    int used = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      left = left * 2 - code.count[length];
      used += code.count[length];
      if (left < 0) Fail();
    }
    if (left > 0 && used > 0 && !(allow_single && used == 1 && code.count[1] == 1)) Fail();
    std::array<uint16_t, kMaxCodeLength + 2> offset{};
    std::array<uint32_t, kMaxCodeLength + 1> next_code{};
    uint32_t first = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      offset[length + 1] = static_cast<uint16_t>(offset[length] + code.count[length]);
      first = (first + code.count[length - 1]) << 1;
      next_code[length] = first;
    }
    code.fast.fill(0);
    for (size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      const int length = lengths[symbol];
      if (length == 0) continue;
      code.symbol[offset[length]++] = static_cast<uint16_t>(symbol);
      const uint32_t value = next_code[length]++;
      if (length > kFastBits) continue;
      uint32_t reversed = 0;
      for (int i = 0; i < length; ++i) reversed |= (value >> i & 1) << (length - 1 - i);
      for (uint32_t fill = reversed; fill < (1u << kFastBits); fill += 1u << length) {
        code.fast[fill] = static_cast<uint16_t>(length << 9 | symbol);
      }
    }
  }

  uint32_t Decode(const Code& code) {
    if (held_ < kMaxCodeLength) Refill();
    const uint16_t entry = code.fast[bits_ & ((1u << kFastBits) - 1)];
    if (entry != 0) {
      const int length = entry >> 9;
      if (length > held_) Fail();
      bits_ >>= length;
      held_ -= length;
      return entry & 0x1FF;
    }
    // Longer than the table: codes of each length follow those of the one
    // before, in the order of `symbol`.
    int value = 0;
    int first = 0;
    int index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      if (length > held_) Fail();
      value |= static_cast<int>(bits_ >> (length - 1) & 1);
      const int count = code.count[length];
      if (value - first < count) {
        bits_ >>= length;
        held_ -= length;
        return code.symbol[index + value - first];
      }
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    Fail();  // only where no code has this prefix: an empty code
  }

  void FixedBlock() {
    if (!fixed_built_) {
      std::array<uint8_t, kLiteralLengthSymbols + kDistanceSymbols> lengths{};
      for (size_t i = 0; i < kLiteralLengthSymbols; ++i) {
        lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
      }
      for (size_t i = 0; i < kDistanceSymbols; ++i) lengths[kLiteralLengthSymbols + i] = 5;
      Build(std::span(lengths).first(kLiteralLengthSymbols), fixed_literals_, false);
      Build(std::span(lengths).subspan(kLiteralLengthSymbols), fixed_distances_, false);
      fixed_built_ = true;
    }
    Codes(fixed_literals_, fixed_distances_);
  }

  void DynamicBlock() {
    const size_t literal_codes = Bits(5) + kFirstLength;
    const size_t distance_codes = Bits(5) + 1;
    const size_t length_codes = Bits(4) + 4;
    if (literal_codes > kMaxLiteralLengthCodes || distance_codes > kMaxDistanceCodes) Fail();
    std::array<uint8_t, kCodeLengthSymbols> code_lengths{};
    for (size_t i = 0; i < length_codes; ++i) code_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(Bits(3));
    Build(code_lengths, code_lengths_, false);
    // The literal/length and distance lengths are one sequence: a repeat may
    // run from the one into the other.
    std::array<uint8_t, kMaxLiteralLengthCodes + kMaxDistanceCodes> lengths{};
    const size_t total = literal_codes + distance_codes;
    size_t filled = 0;
    while (filled < total) {
      const uint32_t symbol = Decode(code_lengths_);
      if (symbol < 16) {
        lengths[filled++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t repeated = 0;
      size_t times = 0;
      if (symbol == 16) {
        if (filled == 0) Fail();
        repeated = lengths[filled - 1];
        times = 3 + Bits(2);
      } else if (symbol == 17) {
        times = 3 + Bits(3);
      } else {
        times = 11 + Bits(7);
      }
      if (times > total - filled) Fail();
      std::memset(lengths.data() + filled, repeated, times);
      filled += times;
    }
    if (lengths[kEndOfBlock] == 0) Fail();
    Build(std::span(lengths).first(literal_codes), dynamic_literals_, true);
    Build(std::span(lengths).subspan(literal_codes, distance_codes), dynamic_distances_, true);
    Codes(dynamic_literals_, dynamic_distances_);
  }

  // A block's data up to its end-of-block code.
  void Codes(const Code& literals, const Code& distances) {
    uint8_t* const out = out_.data();
    for (;;) {
      const uint32_t symbol = Decode(literals);
      if (symbol < kEndOfBlock) {
        if (done_ == out_.size()) Fail();
        out[done_++] = static_cast<uint8_t>(symbol);
        continue;
      }
      if (symbol == kEndOfBlock) return;
      const uint32_t length_index = symbol - kFirstLength;
      if (length_index >= kLengthBase.size()) Fail();
      const size_t length = kLengthBase[length_index] + Bits(kLengthExtra[length_index]);
      const uint32_t distance_index = Decode(distances);
      if (distance_index >= kDistanceBase.size()) Fail();
      const size_t distance = kDistanceBase[distance_index] + Bits(kDistanceExtra[distance_index]);
      if (distance > done_ || length > out_.size() - done_) Fail();
      uint8_t* to = out + done_;
      const uint8_t* from = to - distance;
      if (distance >= length) {
        std::memcpy(to, from, length);
      } else {
        for (size_t i = 0; i < length; ++i) to[i] = from[i];
      }
      done_ += length;
    }
  }

  static uint32_t Adler32(std::span<const uint8_t> bytes) {
    // Sums in 64 bits reduced every 64K bytes stay far below overflow.
    constexpr size_t kRun = 1 << 16;
    uint64_t a = 1;
    uint64_t b = 0;
    for (size_t at = 0; at < bytes.size(); at += kRun) {
      const size_t end = std::min(bytes.size(), at + kRun);
      for (size_t i = at; i < end; ++i) {
        a += bytes[i];
        b += a;
      }
      a %= kAdlerModulus;
      b %= kAdlerModulus;
    }
    return static_cast<uint32_t>(b << 16 | a);
  }

  std::span<const uint8_t> in_;
  std::span<uint8_t> out_;
  std::u16string_view database_;
  base::SourceLocation where_;
  size_t next_ = 0;  // the first input byte not yet in bits_
  uint64_t bits_ = 0;
  int held_ = 0;  // how many of bits_ are unread
  size_t done_ = 0;
  bool fixed_built_ = false;
  Code fixed_literals_;
  Code fixed_distances_;
  Code code_lengths_;
  Code dynamic_literals_;
  Code dynamic_distances_;
};

}  // namespace

void Inflate(std::span<const uint8_t> stream, std::span<uint8_t> out, std::u16string_view database,
             base::SourceLocation where) {
  Inflater(stream, out, database, where).Run();
}

}  // namespace jetstruct::dao

#include "text/width.h"

namespace jetstruct::text {
namespace {

constexpr char16_t kFirstHalfWidth = u'\uFF61';
constexpr char16_t kLastHalfWidth = u'\uFF9F';
constexpr char16_t kVoicedMark = u'\uFF9E';
constexpr char16_t kSemiVoicedMark = u'\uFF9F';

// Full-width form of U+FF61 + i.
constexpr char16_t kFullWidth[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ',
    u'ュ', u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク',
    u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト',
    u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ',
    u'ン', u'゛', u'゜',
};
static_assert(std::size(kFullWidth) == kLastHalfWidth - kFirstHalfWidth + 1);

bool IsHalfWidth(char16_t c) { return c >= kFirstHalfWidth && c <= kLastHalfWidth; }

// The voiced katakana follow their plain forms at +1, the semi-voiced at +2.
// Only those that Shift-JIS holds are joined (not ヷ ヸ ヹ ヺ, which would
// leave the page as "?").
bool TakesVoicedMark(char16_t half) {
  return half == u'ｳ' || (half >= u'ｶ' && half <= u'ﾄ') || (half >= u'ﾊ' && half <= u'ﾎ');
}
bool TakesSemiVoicedMark(char16_t half) { return half >= u'ﾊ' && half <= u'ﾎ'; }

}  // namespace

std::u16string ToFullWidth(std::u16string_view text) {
  std::u16string wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!IsHalfWidth(c)) {
      wide.push_back(c);
      continue;
    }
    char16_t full = kFullWidth[c - kFirstHalfWidth];
    const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
    if (next == kVoicedMark && TakesVoicedMark(c)) {
      full = c == u'ｳ' ? u'ヴ' : static_cast<char16_t>(full + 1);
      ++i;
    } else if (next == kSemiVoicedMark && TakesSemiVoicedMark(c)) {
      full = static_cast<char16_t>(full + 2);
      ++i;
    }
    wide.push_back(full);
  }
  return wide;
}

}  // namespace jetstruct::text

// Readers of the parameter text that the apiAction methods receive: a small
// XML-like text in which each parameter is an element whose `value`
// attribute carries the value between single quotes, and repeated
// parameters are repeated elements, e.g.
//   <arrayName value='Data 1'/><raidLevel value='5'/>
//   <physicalDrive value='3' extent='0'/><physicalDrive value='7'/>
// The text is not parsed as XML. A value is found by plain substring
// search: the n-th occurrence of the element name (each search starting
// just past the start of the previous match plus the name's length), then
// the first occurrence of the attribute name anywhere after that match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace bridge {

// Position just past the attribute name for occurrence `n` of `element`,
// or nullopt when either is not found.
std::optional<std::size_t> findParam(std::string_view text, std::string_view element, std::string_view attribute,
                                     int n);

// The number after the attribute: the first run of decimal digits (any sign
// is skipped over, so values are never negative). A run beyond the type's
// range saturates at its maximum.
std::optional<std::int64_t> paramInt64(std::string_view text, std::string_view element, std::string_view attribute,
                                       int n = 0);
std::optional<std::int32_t> paramInt(std::string_view text, std::string_view element, std::string_view attribute,
                                      int n = 0);
// The characters between the next two single quotes after the attribute.
std::optional<std::string_view> paramText(std::string_view text, std::string_view element, std::string_view attribute,
                                          int n = 0);

// The drive of occurrence `n` of the "physicalDrive" element: its value, and
// its extent attribute (0 when absent). nullopt when there is no such
// occurrence or it has no value.
struct DriveParam {
  std::int32_t drive;
  std::int32_t extent;
};
std::optional<DriveParam> paramDrive(std::string_view text, int n);

// Occurrences 0, 1, 2... of the "physicalDrive" element in turn, each read
// as paramDrive(text, n) reads it, in one pass over the text: every search
// goes on from where the last one stopped, so a list of hundreds of drives
// costs no more than reading the text a few times.
class DriveReader {
 public:
  explicit DriveReader(std::string_view text) : text_(text) {}
  // The next occurrence's drive; nullopt (and from then on) when there is
  // none or it has no value.
  std::optional<DriveParam> next();

 private:
  // The first `word` at or after `from`: the last answer while it still
  // lies at or after `from` (searches only move forward).
  struct Search {
    std::size_t from = 0;
    std::size_t found = std::string_view::npos;
    bool done = false;
  };
  std::size_t find(Search& s, std::string_view word, std::size_t from);

  std::string_view text_;
  std::size_t next_ = 0;  // where the next occurrence is looked for
  bool over_ = false;
  Search value_, extent_;
};

// The readers in their C shape: 0 on success, -1 on failure (output left
// unchanged). getParamString copies at most outSize - 1 characters and
// terminates them; longer values are cut to fit.
int getParamInt64(const char* const* text, const char* element, const char* attribute, std::int64_t* out, int n);
int getParamInt(const char* const* text, const char* element, const char* attribute, std::int32_t* out, int n);
int getParamString(const char* const* text, const char* element, const char* attribute, char* out,
                   std::size_t outSize, int n);

}  // namespace bridge

// The word lists of tests/robustness/vocabulary.txt, built into the program:
// attribute keys, setting keys, action names and discovery kinds per object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace robustness {

// The words of `list` ("controller.get"), in file order; empty when the
// file has no such list.
const std::vector<std::string>& words(std::string_view list);

}  // namespace robustness

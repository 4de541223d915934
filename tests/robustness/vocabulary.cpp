/*
 * Splits the built-in text into named word lists, once, on the first lookup; each later call finds
 * its list in that map, and an unknown name gets one shared empty list.
 */
#include "tests/robustness/vocabulary.h"

#include <map>
#include <sstream>

extern const char kRobustnessVocabulary[];

namespace robustness {

namespace {

std::map<std::string, std::vector<std::string>, std::less<>> parse(const char* text) {
  std::map<std::string, std::vector<std::string>, std::less<>> lists;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string>* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    // An indented line adds its words to the list above it, and is dropped if no list has begun
    // yet.
    bool continued = line[0] == ' ' || line[0] == '\t';
    if (!continued) {
      words >> word;
      current = &lists[word];
    }
    if (current == nullptr) continue;
    while (words >> word) current->push_back(word);
  }
  return lists;
}

}  // namespace

const std::vector<std::string>& words(std::string_view list) {
  static const auto lists = parse(kRobustnessVocabulary);
  static const std::vector<std::string> none;
  auto it = lists.find(list);
  return it == lists.end() ? none : it->second;
}

}  // namespace robustness

// Finding a demo by what the player types: each word somewhere in its file, map, title, players
// or folder, letter case and accents aside ("Łukasz" is found as "lukasz", "ÉRIC" as "eric").
#pragma once

#include <string>
#include <vector>

namespace library {

// `text` (UTF-8) as searches compare it: letters in lower case and without their accents
// (Latin, Greek and Cyrillic capitals lowered, Latin letters with marks as the plain letter,
// combining marks dropped), every other character as it is.
std::string FoldForSearch(const std::string& text);

// The words of what the player typed, folded; none for blanks only.
std::vector<std::string> SearchWords(const std::string& typed);

// True when every word is in `folded_text` (FoldForSearch's form); true for no words.
bool MatchesEveryWord(const std::string& folded_text, const std::vector<std::string>& words);

}  // namespace library

// The name matcher. The split of the pattern is kept and reused while the
// pattern stays the same: a run compares every name with one pattern.
#include "search/matcher.h"

#include <cstring>

#include "search/textutil.h"

// Tests one file name against a search pattern by cutting both at their first dot and comparing
// base and extension separately. MatchFileName splits the pattern again only when its text differs
// from the cached copy, but splits the name at each call. Splits and cache are static and
// overwritten in place. Bytes must be equal to match, so UppercasePattern has to run on the
// pattern first.
struct NameSplit {
  char base[9];
  int baseLength;
  char extension[4];
  int extensionLength;
  BOOL hasDot;
};

static char CachedPattern[256];
static NameSplit PatternSplit;
static NameSplit NameSplitOfEntry;

static void SplitName(LPCSTR text, NameSplit* split) {
  int i = 0, n = 0;

  while (n < 8 && text[i] != '\0' && text[i] != '.') split->base[n++] = text[i++];
  split->base[n] = '\0';
  split->baseLength = n;
  split->hasDot = text[i] == '.';
  if (split->hasDot) i++;
  n = 0;
  while (n < 3 && text[i] != '\0') split->extension[n++] = text[i++];
  split->extension[n] = '\0';
  split->extensionLength = n;
}

short MatchSegment(LPCSTR pattern, LPCSTR name, int patternLength, int nameLength) {
  int i;

  for (i = 0; i < patternLength; i++) {
    if (pattern[i] == '*') return 0;
    if (pattern[i] == '?') continue;
    if (i >= nameLength || pattern[i] != name[i]) return 1;
  }
  // Leftover name bytes fail: "AB" against "ABC" gives 2 >= 3, so 1, while "AB?" against "AB"
  // gives 3 >= 2, so 0.
  return patternLength >= nameLength ? 0 : 1;
}

short MatchFileName(LPCSTR pattern, LPCSTR name) {
  if (std::strcmp(pattern, CachedPattern) != 0) {
    SplitName(pattern, &PatternSplit);
    CopyText(CachedPattern, sizeof CachedPattern, pattern);
  }
  SplitName(name, &NameSplitOfEntry);
  // So "*" finds "README" but not "A.TXT"; "*.*" finds both.
  if (!PatternSplit.hasDot && NameSplitOfEntry.hasDot) return 1;
  if (MatchSegment(PatternSplit.base, NameSplitOfEntry.base, PatternSplit.baseLength, NameSplitOfEntry.baseLength)) {
    return 1;
  }
  return MatchSegment(PatternSplit.extension, NameSplitOfEntry.extension, PatternSplit.extensionLength,
                      NameSplitOfEntry.extensionLength);
}

void UppercasePattern(LPSTR text) {
  int pos = 0;

  while (text[pos] != '\0') {
    if (IsSingleByteAt(text, pos)) {
      if (text[pos] >= 'a' && text[pos] <= 'z') text[pos] = (char)(text[pos] - 0x20);
      pos += 1;
    } else {
      // Trail bytes can have the values of 'a' to 'z'.
      pos += 2;
    }
  }
}

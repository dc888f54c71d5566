#pragma once
// Keeps the places' passwords in step with the stored place list across kills. A key whose
// password may have no place (stored ahead of a list save, or left out of the list just
// saved) is noted in the settings store before the step that could orphan it, and forgotten
// once the stored list shows that no place names it: after the save, or at the next start.
#include <vector>

#include "platform/credentials.h"

extern const char16_t kUnsettledCredentialsKey[];

// Notes keys whose passwords may have no place; inside an open SettingsBatch the note joins
// the batch's transaction. False when the note could not be stored.
[[nodiscard]] bool NoteUnsettledCredentials(const std::vector<CredentialKey>& keys);
// Forgets the noted passwords that no key of used names, and ends the note of each key that
// is settled (used, or forgotten in every store). Noted keys that could not be forgotten stay
// noted for the next time.
void SettleCredentials(const std::vector<CredentialKey>& used);

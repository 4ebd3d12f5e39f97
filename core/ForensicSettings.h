// The forensic settings: which two hash algorithms are computed, when files
// are hashed, where hash values are exported, the report options and the
// names of the seven tags. They live in the product's user store (the
// evidence prompt in the product key) and are mirrored in GlobalApp; the
// settings page holds the working copy as a ForensicSettingsForm and calls
// these operations, which move values between the stores, the form and the
// mirrors.
#pragma once

#include "core/HashAlgorithmTable.h"

#include <QString>
#include <QStringList>

#include <array>

namespace platform {
class SettingsStore;
}

constexpr int kForensicTagCount = 7;

// What the page shows. "available" is false for a box the page draws
// disabled and faded.
struct ForensicSettingsForm
{
    struct Box
    {
        bool checked = false;
        bool available = true;
    };
    Box scanning;    // hash while scanning
    Box saving;      // hash while saving
    Box systemFiles; // leave system files out of hashing
    bool saveInLog = false;
    bool exportHtml = false;
    bool defaultLocation = false; // the "#Root" radio
    bool customLocation = false;  // the chosen-folder radio
    bool pathShown = false;       // the folder line and "Browse"
    QString path;
    bool evidence = false;
    bool preview = false;
    HashAlgorithmFlags algorithms{}; // the fifteen boxes in flag order
    std::array<QString, kForensicTagCount> tags;
};

// The two stores; either may be null (nothing is read or written there).
struct ForensicStores
{
    platform::SettingsStore *user = nullptr;
    platform::SettingsStore *product = nullptr;
};

// The first-start value of every absent key, written and shown; the MD5 and
// SHA-256 choice when no algorithm key is set. `defaultTags` holds the seven
// translated default names.
void InitForensicDefaults(const ForensicStores &stores, ForensicSettingsForm &form,
                          const QStringList &defaultTags);
// MD5 and SHA-256 chosen in the store and the form.
void SetDefaultAlgorithms(platform::SettingsStore *user, ForensicSettingsForm &form);
// Every key into the form, normalised (an algorithm value other than 1 is
// 0; a location of "0" or no number is "#Root"; an empty tag name shows its
// default and stays empty); then the algorithms and options are saved, so
// the stores, the form and the mirrors agree.
void LoadForensicSettings(const ForensicStores &stores, ForensicSettingsForm &form,
                          const QStringList &defaultTags);
// The fifteen algorithm keys, GlobalApp::HashAlgorithmSelected and
// GlobalApp::HashAlgorithmList from the form.
void SaveForensicAlgorithms(platform::SettingsStore *user, const ForensicSettingsForm &form);
// Every option key and its mirror from the form.
void SaveForensicOptions(const ForensicStores &stores, const ForensicSettingsForm &form);
// Whether a box of the form differs from its flag in the mirror.
bool IsAlgorithmChoiceChanged(const ForensicSettingsForm &form);
// How many algorithm boxes are ticked.
int TickedAlgorithmCount(const ForensicSettingsForm &form);

// Hashing while saving and while scanning exclude each other, and leaving
// system files out is offered only while one is on; either change clears
// it. Call after the box changed in the form.
void FollowHashOnSaving(ForensicSettingsForm &form);
void FollowHashOnScanning(ForensicSettingsForm &form);

// The check of the seven tag names before they are stored.
enum class TagNameCheck { Accepted, Empty, TooLong };
constexpr int kTagNameMaxLength = 30;
TagNameCheck CheckTagNames(const std::array<QString, kForensicTagCount> &names);
// "Tag1Name" ... "Tag7Name" receive the names as they are.
void StoreTagNames(platform::SettingsStore *user, const std::array<QString, kForensicTagCount> &names);

// The hashing settings as a job takes them when it starts.
HashJobChoice CurrentHashJobChoice();
// A scan starting: the readers hash by the settings of this moment until
// the next scan starts.
void BeginScanHashJob();
// What the readers of the running scan hash by.
HashJobChoice ScanHashChoice();

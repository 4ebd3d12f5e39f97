/*
 * Moves the forensic options between the settings stores, the dialog's form and the running
 * program's copy in gApp. InitForensicDefaults seeds absent keys, LoadForensicSettings fills the
 * form, and the two Save functions write the form to the stores and to gApp. Loading ends by
 * saving, so it also normalises the stores and brings gApp up to date. Hash jobs take their choice
 * from gApp, and a scan works from a copy taken when it begins. Either store may be null: reads
 * then fall back and writes do nothing.
 */
#include "core/ForensicSettings.h"

#include "core/FileHashing.h"
#include "core/GlobalApp.h"
#include "platform/SettingsStore.h"

#include <algorithm>

namespace {

const QString kHashDuringScanning = QStringLiteral("HashDuringScanning");
const QString kHashDuringSaving = QStringLiteral("HashDuringSaving");
const QString kIgnoreSystemFiles = QStringLiteral("IgnoreSystemFilesHash");
const QString kSaveHashInLog = QStringLiteral("SaveHashInLog");
const QString kSaveHashInHtml = QStringLiteral("SaveHashInHTML");
const QString kHtmlLocation = QStringLiteral("SaveHashInHTMLLocValue");
const QString kHtmlCustomPath = QStringLiteral("HTMLCustomLocPath");
const QString kEvidenceOnSaving = QStringLiteral("EvidenceOnSaving");
const QString kPreviewInReport = QStringLiteral("PreviewInForensicReport");

// Indexes count from 0 but the stored names from 1: index 0 gives "Tag1Name".
QString TagKey(int index) { return QStringLiteral("Tag%1Name").arg(index + 1); }

QString AlgorithmKey(int index) { return QString::fromLatin1(HashAlgorithmRows()[size_t(index)].settingsKey); }

// A null store counts as lacking the key, which sends callers down their default branch; Write
// then ignores the same null store.
bool Has(const platform::SettingsStore *store, const QString &key) { return store && store->Contains(key); }

bool ReadBool(const platform::SettingsStore *store, const QString &key)
{
    return store && store->Value(key, false).toBool();
}

void Write(platform::SettingsStore *store, const QString &key, const QVariant &value)
{
    if (store)
        store->SetValue(key, value);
}

// An algorithm key counts as chosen only when it holds exactly 1 (the
// stores keep numbers as text).
bool ReadsOne(const platform::SettingsStore *store, const QString &key)
{
    if (!Has(store, key))
        return false;
    bool number = false;
    // Text that is no number clears the flag, so "true", "" and "2" all read as not chosen, while
    // " 1 " is chosen after trimming.
    const int value = store->Value(key).toString().trimmed().toInt(&number);
    return number && value == 1;
}

int ReadInt(const platform::SettingsStore *store, const QString &key)
{
    if (!Has(store, key))
        return 0;
    // toInt gives 0 for text that is no number, so callers cannot tell that from an absent key or
    // a stored 0.
    return store->Value(key).toString().trimmed().toInt();
}

QString DefaultTag(const QStringList &defaults, int index)
{
    // An index past the end of the list gets a numbered name: with two defaults, index 2 gives
    // "Category 3".
    return defaults.value(index, QStringLiteral("Category %1").arg(index + 1));
}

void Sync(const ForensicStores &stores)
{
    if (stores.user)
        stores.user->Sync();
    if (stores.product)
        stores.product->Sync();
}

void ShowRootLocation(ForensicSettingsForm &form)
{
    form.defaultLocation = true;
    form.customLocation = false;
    form.pathShown = false;
    form.path.clear();
}

// A hashing box read back: checked and available when stored true; when
// stored false available unless the other hashing option reads true; when
// absent false is written and it is available.
ForensicSettingsForm::Box LoadHashingBox(platform::SettingsStore *user, const QString &key,
                                         const QString &otherKey)
{
    ForensicSettingsForm::Box box;
    if (!Has(user, key)) {
        Write(user, key, false);
        return box;
    }
    box.checked = ReadBool(user, key);
    // With this key false and the other true, the box comes back unchecked and unavailable; with
    // both false, both boxes can be ticked.
    box.available = box.checked || !ReadBool(user, otherKey);
    return box;
}

} // namespace

// Replaces the whole choice, in store and form alike, with MD5 and SHA-256. gApp is not touched
// here; it follows at the next SaveForensicAlgorithms.
void SetDefaultAlgorithms(platform::SettingsStore *user, ForensicSettingsForm &form)
{
    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        const quint8 code = HashAlgorithmRows()[size_t(i)].code;
        const bool chosen = code == HashMd5 || code == HashSha256;
        Write(user, AlgorithmKey(i), chosen ? 1 : 0);
        form.algorithms[size_t(i)] = chosen ? 1 : 0;
    }
}

// Sets a form field only where its default is applied; for a key that already exists the field
// keeps what the caller had in it. LoadForensicSettings is what reads stored values into the form.
void InitForensicDefaults(const ForensicStores &stores, ForensicSettingsForm &form, const QStringList &defaultTags)
{
    platform::SettingsStore *user = stores.user;
    if (!Has(user, kHashDuringScanning)) {
        Write(user, kHashDuringScanning, false);
        // The two values are checked and available, in that order.
        form.scanning = {false, true};
    }
    if (!Has(user, kHashDuringSaving)) {
        Write(user, kHashDuringSaving, true);
        form.saving = {true, true};
    }
    if (!Has(user, kPreviewInReport)) {
        Write(user, kPreviewInReport, false);
        form.preview = false;
    }
    if (!Has(stores.product, kEvidenceOnSaving)) {
        Write(stores.product, kEvidenceOnSaving, true);
        form.evidence = true;
    }
    if (!Has(user, kIgnoreSystemFiles)) {
        Write(user, kIgnoreSystemFiles, false);
        form.systemFiles = {false, false};
    }
    if (!Has(user, kSaveHashInLog)) {
        Write(user, kSaveHashInLog, false);
        form.saveInLog = false;
    }
    if (!Has(user, kSaveHashInHtml)) {
        // The location and path are seeded together with the export switch, under its test alone,
        // so an existing switch leaves both keys as they are.
        Write(user, kSaveHashInHtml, true);
        Write(user, kHtmlLocation, QStringLiteral("1"));
        Write(user, kHtmlCustomPath, QString());
        form.exportHtml = true;
        ShowRootLocation(form);
    }
    bool anyChosen = false;
    // Absent keys and stored zeros count alike, so a store in which every algorithm is 0 gets the
    // default pair again, while one nonzero value keeps the stored choice.
    for (int i = 0; i < kHashAlgorithmCount; ++i)
        anyChosen = anyChosen || ReadInt(user, AlgorithmKey(i)) != 0;
    if (!anyChosen)
        SetDefaultAlgorithms(user, form);
    for (int i = 0; i < kForensicTagCount; ++i) {
        if (!Has(user, TagKey(i))) {
            Write(user, TagKey(i), DefaultTag(defaultTags, i));
            form.tags[size_t(i)] = DefaultTag(defaultTags, i);
        }
    }
    Sync(stores);
}

// Reads the stores into the form, writing defaults for absent keys on the way. The form has to be
// complete before the two Save calls at the end, since they write it back and copy it to gApp.
void LoadForensicSettings(const ForensicStores &stores, ForensicSettingsForm &form, const QStringList &defaultTags)
{
    platform::SettingsStore *user = stores.user;
    // Both hashing boxes are loaded before the system-files box, whose availability depends on
    // them.
    form.scanning = LoadHashingBox(user, kHashDuringScanning, kHashDuringSaving);
    form.saving = LoadHashingBox(user, kHashDuringSaving, kHashDuringScanning);
    if (!Has(user, kIgnoreSystemFiles)) {
        Write(user, kIgnoreSystemFiles, false);
        form.systemFiles = {false, false};
    } else {
        form.systemFiles.checked = ReadBool(user, kIgnoreSystemFiles);
        form.systemFiles.available
            = form.systemFiles.checked || form.saving.checked || form.scanning.checked;
    }
    // The default is written before the read below, so that the read returns it. Without a user
    // store the read gives false.
    if (!Has(user, kSaveHashInLog))
        Write(user, kSaveHashInLog, false);
    form.saveInLog = ReadBool(user, kSaveHashInLog);

    if (!Has(user, kSaveHashInHtml))
        Write(user, kSaveHashInHtml, true);
    form.exportHtml = ReadBool(user, kSaveHashInHtml);
    // 0 stands for an absent or unreadable value as well as a stored 0, and is rewritten as 1.
    // With the export off, the closing SaveForensicOptions puts 0 back. A value other than 0, 1 or
    // 2 leaves the form's location fields as the caller passed them.
    const int location = ReadInt(user, kHtmlLocation);
    if (location == 0 || location == 1) {
        ShowRootLocation(form);
        if (location == 0)
            Write(user, kHtmlLocation, QStringLiteral("1"));
    } else if (location == 2) {
        form.defaultLocation = false;
        form.customLocation = true;
        const QString custom = user ? user->Value(kHtmlCustomPath).toString() : QString();
        // An empty stored path does not overwrite the path already in the form.
        if (!custom.isEmpty())
            form.path = custom;
        form.pathShown = true;
    }

    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        const bool chosen = ReadsOne(user, AlgorithmKey(i));
        form.algorithms[size_t(i)] = chosen ? 1 : 0;
        // Whatever did not read as exactly 1 is stored as 0, so a missing key or a "7" becomes a
        // plain 0.
        if (!chosen)
            Write(user, AlgorithmKey(i), 0);
    }

    if (!Has(stores.product, kEvidenceOnSaving))
        Write(stores.product, kEvidenceOnSaving, true);
    // Without a product store evidence counts as on; ReadBool alone would give false.
    form.evidence = !stores.product || ReadBool(stores.product, kEvidenceOnSaving);
    if (!Has(user, kPreviewInReport))
        Write(user, kPreviewInReport, true);
    form.preview = ReadBool(user, kPreviewInReport);

    for (int i = 0; i < kForensicTagCount; ++i) {
        if (!Has(user, TagKey(i)))
            Write(user, TagKey(i), DefaultTag(defaultTags, i));
        const QString stored = user ? user->Value(TagKey(i)).toString() : QString();
        // An empty stored name shows the default in the form, but the store keeps its empty text.
        form.tags[size_t(i)] = stored.isEmpty() ? DefaultTag(defaultTags, i) : stored;
    }

    SaveForensicAlgorithms(user, form);
    SaveForensicOptions(stores, form);
}

// Makes the form's ticks the program's current choice, in gApp even when there is no user store.
void SaveForensicAlgorithms(platform::SettingsStore *user, const ForensicSettingsForm &form)
{
    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        // Nonzero ticks are reduced to 1, the value IsAlgorithmChoiceChanged compares with.
        const quint8 flag = form.algorithms[size_t(i)] ? 1 : 0;
        gApp.HashAlgorithmSelected[size_t(i)] = flag;
        Write(user, AlgorithmKey(i), int(flag));
    }
    HashAlgorithmFlags flags{};
    // The code list is derived from the selected flags, so it is rebuilt only after the loop has
    // updated them all; otherwise hash jobs would get the previous choice.
    std::copy(gApp.HashAlgorithmSelected.begin(), gApp.HashAlgorithmSelected.end(), flags.begin());
    gApp.HashAlgorithmList = HashCodesOfFlags(flags);
    if (user)
        user->Sync();
}

// Writes each option to its store and mirrors the hashing, log and HTML switches in gApp. Evidence
// and preview go to the stores only. The sync comes last, after all the writes.
void SaveForensicOptions(const ForensicStores &stores, const ForensicSettingsForm &form)
{
    platform::SettingsStore *user = stores.user;
    Write(user, kHashDuringScanning, form.scanning.checked);
    gApp.HashDuringScanningOn = form.scanning.checked ? 1 : 0;
    Write(user, kHashDuringSaving, form.saving.checked);
    gApp.HashDuringSavingOn = form.saving.checked ? 1 : 0;
    Write(user, kIgnoreSystemFiles, form.systemFiles.checked);
    gApp.IgnoreSystemFilesHashOn = form.systemFiles.checked ? 1 : 0;
    if (form.exportHtml) {
        Write(user, kSaveHashInHtml, true);
        gApp.SaveHashInHtmlOn = 1;
        // When neither location flag is set, the stored location and path stay as they were.
        if (form.defaultLocation) {
            Write(user, kHtmlLocation, QStringLiteral("1"));
            Write(user, kHtmlCustomPath, QString());
        } else if (form.customLocation) {
            Write(user, kHtmlLocation, QStringLiteral("2"));
            Write(user, kHtmlCustomPath, form.path);
        }
    } else {
        Write(user, kSaveHashInHtml, false);
        gApp.SaveHashInHtmlOn = 0;
        // Turning the export off also clears the stored custom path, so turning it on again does
        // not bring the folder back.
        Write(user, kHtmlLocation, QStringLiteral("0"));
        Write(user, kHtmlCustomPath, QString());
    }
    Write(user, kSaveHashInLog, form.saveInLog);
    gApp.SaveHashInLogOn = form.saveInLog ? 1 : 0;
    Write(stores.product, kEvidenceOnSaving, form.evidence);
    Write(user, kPreviewInReport, form.preview);
    Sync(stores);
}

bool IsAlgorithmChoiceChanged(const ForensicSettingsForm &form)
{
    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        const quint8 flag = gApp.HashAlgorithmSelected[size_t(i)];
        // Compares with the choice in gApp, not with the store: a ticked row against flag 0 is a
        // change, and so is an unticked row against flag 1.
        if (form.algorithms[size_t(i)] ? flag != 1 : flag != 0)
            return true;
    }
    return false;
}

int TickedAlgorithmCount(const ForensicSettingsForm &form)
{
    return int(std::count_if(form.algorithms.begin(), form.algorithms.end(), [](quint8 f) { return f != 0; }));
}

namespace {

// `changed` was just ticked or unticked: the other hashing box is unticked,
// and offered only while `changed` is off; the system-files box is unticked
// and offered only while `changed` is on.
void FollowHashing(const ForensicSettingsForm::Box &changed, ForensicSettingsForm::Box &other,
                   ForensicSettingsForm::Box &systemFiles)
{
    // Ticking saving gives scanning {false, false} and system files {false, true}; unticking it
    // gives {false, true} and {false, false}. Neither case leaves the other two boxes checked.
    other = {false, !changed.checked};
    systemFiles = {false, changed.checked};
}

} // namespace

// The caller updates form.saving first, since the other boxes are derived from its new state.
void FollowHashOnSaving(ForensicSettingsForm &form) { FollowHashing(form.saving, form.scanning, form.systemFiles); }

void FollowHashOnScanning(ForensicSettingsForm &form) { FollowHashing(form.scanning, form.saving, form.systemFiles); }

// Two passes make an empty name win over a long one wherever they stand: a too long first name and
// an empty second give Empty. A name of exactly kTagNameMaxLength is accepted.
TagNameCheck CheckTagNames(const std::array<QString, kForensicTagCount> &names)
{
    for (const QString &name : names) {
        if (name.isEmpty())
            return TagNameCheck::Empty;
    }
    for (const QString &name : names) {
        if (name.size() > kTagNameMaxLength)
            return TagNameCheck::TooLong;
    }
    return TagNameCheck::Accepted;
}

// Stores the names as given, without checking them; CheckTagNames is the separate test for that.
void StoreTagNames(platform::SettingsStore *user, const std::array<QString, kForensicTagCount> &names)
{
    if (!user)
        return;
    for (int i = 0; i < kForensicTagCount; ++i)
        user->SetValue(TagKey(i), names[size_t(i)]);
    user->Sync();
}

// Builds the choice from gApp as it stands now and leaves the taken mark at its initial value.
HashJobChoice CurrentHashJobChoice()
{
    HashJobChoice job;
    job.codes = gApp.HashAlgorithmList;
    job.duringScanning = gApp.HashDuringScanningOn;
    job.duringSaving = gApp.HashDuringSavingOn;
    job.ignoreSystemFiles = gApp.IgnoreSystemFilesHashOn;
    return job;
}

// Fixes the choice for a scan, so that options saved while it runs change gApp's switches but not
// the scan's own copy.
void BeginScanHashJob()
{
    gApp.ScanHashJob = CurrentHashJobChoice();
    // Set after the assignment, which replaces the whole struct and would overwrite the mark.
    gApp.ScanHashJob.taken = true;
}

// Until a scan job has been taken, the current settings answer instead.
HashJobChoice ScanHashChoice() { return gApp.ScanHashJob.taken ? gApp.ScanHashJob : CurrentHashJobChoice(); }

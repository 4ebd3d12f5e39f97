/*
 * Judges a file by letting libheif decode its primary picture and turning the result into a
 * PhotoCheck. CheckHeicFile goes from file to context, handle and image, and each step that fails
 * returns at once with its reason in decoderMessage and the verdict left at its default. Only the
 * last steps, with a decoded image in hand, set a verdict. Scoped owners release the libheif
 * objects on each of these returns.
 */
#include "photo_repair/engine/HeicDecodeCheck.h"

#include "photo_repair/engine/RepairState.h"

#include <QFile>

#include <libheif/heif.h>

#include <memory>

namespace {

// Far beyond any camera's picture: a grid that claims more is damage, and
// decoding it would take gigabytes.
constexpr qint64 kLargestHeicPicture = qint64(1) << 28;

QString HeifWords(const heif_error &error)
{
    // A null or empty message becomes "decoding failed", so a failure never reaches the caller
    // without words. The text is copied into the QString and no longer depends on libheif's
    // memory.
    return error.message && *error.message ? QString::fromUtf8(error.message) : QStringLiteral("decoding failed");
}

// libheif's own reference count of its plugins, held for one check.
struct HeifLibraryScope
{
    // Must not be copied: the copy's destructor would call heif_deinit without a heif_init of its
    // own.
    HeifLibraryScope() { heif_init(nullptr); }
    ~HeifLibraryScope() { heif_deinit(); }
};

bool HeicCheckStopped()
{
    return RepairState::AbortRequested.load(std::memory_order_relaxed) != 0;
}

} // namespace

PhotoCheck CheckHeicFile(const QString &path)
{
    PhotoCheck check;
    if (HeicCheckStopped()) {
        check.decoderMessage = QStringLiteral("stopped");
        return check;
    }
    // Opened only to get Qt's error text and to catch an empty file; libheif opens the file again
    // by name, after this one is closed.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        check.decoderMessage = file.errorString();
        return check;
    }
    if (file.size() <= 0) {
        check.decoderMessage = QStringLiteral("Empty input file");
        return check;
    }
    file.close();

    // Declared before the context, handle, options and image so that it is destroyed after them;
    // heif_deinit must not run while they are still in use.
    const HeifLibraryScope library;
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(),
                                                                              heif_context_free);
    if (!context) {
        check.decoderMessage = QStringLiteral("out of memory");
        return check;
    }
    heif_error error = heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr);
    if (error.code != heif_error_Ok) {
        check.decoderMessage = HeifWords(error);
        return check;
    }
    heif_image_handle *rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    // Takes ownership before the error is looked at, so the return below releases whatever was
    // handed out; a null handle is simply not released.
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                          heif_image_handle_release);
    if (error.code != heif_error_Ok || !handle) {
        check.decoderMessage = HeifWords(error);
        return check;
    }
    // Widened to 64 bits so the product below cannot overflow an int. The limit is 268435456
    // pixels: 16384 x 16384 just passes, 16385 x 16384 is refused before the decode allocates
    // anything for it.
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0) {
        check.decoderMessage = QStringLiteral("the picture has no size");
        return check;
    }
    if (width * height > kLargestHeicPicture) {
        check.decoderMessage = QStringLiteral("too large to check (Picture of %1x%2)").arg(width).arg(height);
        return check;
    }

    // Not strict: a tile the decoder stumbled over comes back as a warning
    // on a picture that was made, which is visible damage, not a failure.
    const std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
        heif_decoding_options_alloc(), heif_decoding_options_free);
    heif_image *rawImage = nullptr;
    // Undefined colour space and chroma leave the choice to libheif, as the pixels are never
    // looked at.
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_undefined, heif_chroma_undefined,
                              options.get());
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
    if (error.code != heif_error_Ok || !image) {
        check.decoderMessage = HeifWords(error);
        return check;
    }
    // The decode itself is not interrupted, so a stop raised meanwhile takes effect only here. It
    // overrides a picture that was made, but not a decode error, which has already returned.
    if (HeicCheckStopped()) {
        check.decoderMessage = QStringLiteral("stopped");
        return check;
    }
    heif_error warning{};
    // Asks for one warning only: the first is enough to lower the verdict and to supply the
    // message.
    if (heif_image_get_decoding_warnings(image.get(), 0, &warning, 1) > 0) {
        check.verdict = PhotoVerdict::RepairedWithDamage;
        check.decoderMessage = HeifWords(warning);
        return check;
    }
    check.verdict = PhotoVerdict::Repaired;
    return check;
}

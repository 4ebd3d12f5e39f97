/*
 * Runs JPEG data from memory through libjpeg and throws the pixels away; what counts is which
 * errors and warnings come up. CheckJpegFile maps or reads a file and passes it as a single piece
 * to CheckJpegDecodes, which turns Decode's outcome into a verdict and a message. Inside Decode,
 * PieceSource feeds the pieces to the library, while CheckErrors collects its reports: a warning
 * is noted and decoding goes on, an error jumps back out.
 */
#include "photo_repair/engine/JpegDecodeCheck.h"

#include "photo_repair/engine/RepairState.h"

#include <QFile>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// A progressive picture keeps all its coefficients in memory while it is
// decoded; past this the check refuses rather than exhausting the machine.
constexpr long kMemoryForCheck = 1L << 30;
// Far beyond any camera (a 65535 x 65535 frame header is damage).
constexpr quint64 kLargestPicture = quint64(1) << 30;

struct CheckErrors
{
    // Must stay the first member: libjpeg hands the callbacks a pointer to the manager, and they
    // cast it back to CheckErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings = 0;
    bool tooLarge = false;
    char firstWarning[JMSG_LENGTH_MAX] = {};
    char error[JMSG_LENGTH_MAX] = {};
};

void GiveUp(j_common_ptr info)
{
    auto *errors = reinterpret_cast<CheckErrors *>(info->err);
    const int code = info->err->msg_code;
    // Running into the memory limit says nothing about the data, so it is told apart from damage
    // and worded as "too large to check".
    errors->tooLarge = code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
    (*info->err->format_message)(info, errors->error);
    // libjpeg does not expect error_exit to return. The message is formatted before the jump
    // because Decode destroys info right after it.
    std::longjmp(errors->jump, 1);
}

// Level -1 is a warning about the data; higher levels are trace messages.
void Note(j_common_ptr info, int level)
{
    auto *errors = reinterpret_cast<CheckErrors *>(info->err);
    if (level >= 0)
        return;
    // Counts each warning but keeps the text of the first, which later ones often merely follow
    // from.
    if (errors->warnings++ == 0)
        (*info->err->format_message)(info, errors->firstWarning);
}

void Quiet(j_common_ptr) {}

// The pieces as one stream; past the last one a made-up end of image, with
// the warning the decoder gives for a file that ends early.
struct PieceSource
{
    // First member for the same reason as in CheckErrors: info->src is cast back to PieceSource.
    jpeg_source_mgr manager;
    const JpegBytes *pieces = nullptr;
    size_t count = 0;
    size_t next = 0;
};

// Static storage, because the decoder goes on reading these bytes after FillSource has returned.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void StartSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<PieceSource *>(info->src);
    // Empty pieces are passed over, since the decoder needs at least one byte per refill. With
    // sizes 100, 0 and 50 the first call supplies 100 bytes, the second 50, the third the made-up
    // end. TRUE each time means decoding never suspends.
    while (source->next < source->count) {
        const JpegBytes &piece = source->pieces[source->next++];
        if (piece.size > 0) {
            source->manager.next_input_byte = reinterpret_cast<const JOCTET *>(piece.data);
            source->manager.bytes_in_buffer = size_t(piece.size);
            return TRUE;
        }
    }
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = kEndOfImage;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
}

void SkipSource(j_decompress_ptr info, long bytes)
{
    jpeg_source_mgr &manager = *info->src;
    if (bytes <= 0)
        return;
    // A skip may run across pieces. With 70 to skip, 50 left and a next piece of 200, the loop
    // takes 50 and refills, then the pointer moves 20 and 180 remain. Past the last piece each
    // refill brings 2 bytes, so the loop still ends.
    while (size_t(bytes) > manager.bytes_in_buffer) {
        bytes -= long(manager.bytes_in_buffer);
        FillSource(info);
    }
    manager.next_input_byte += bytes;
    manager.bytes_in_buffer -= size_t(bytes);
}

void EndSource(j_decompress_ptr) {}

enum class Outcome
{
    Decoded,
    Failed,
    Stopped,
};

// Plain locals only between setjmp and the calls that may jump back.
Outcome Decode(const std::vector<JpegBytes> &pieces, CheckErrors &errors)
{
    jpeg_decompress_struct info;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if creation itself
    // fails. It has to precede setting info.err, which it would wipe.
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = GiveUp;
    errors.manager.emit_message = Note;
    errors.manager.output_message = Quiet;
    PieceSource source;
    // Returns 0 when set and nonzero when GiveUp jumps here. It stands before
    // jpeg_create_decompress because that call can already raise an error.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return Outcome::Failed;
    }
    jpeg_create_decompress(&info);
    // Only possible after jpeg_create_decompress, which makes info.mem.
    info.mem->max_memory_to_use = kMemoryForCheck;
    source.manager.init_source = StartSource;
    source.manager.fill_input_buffer = FillSource;
    source.manager.skip_input_data = SkipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = EndSource;
    // An empty buffer makes the decoder call FillSource for its first byte, so StartSource has
    // nothing to do.
    source.manager.bytes_in_buffer = 0;
    source.manager.next_input_byte = nullptr;
    source.pieces = pieces.data();
    source.count = pieces.size();
    info.src = &source.manager;

    // TRUE makes a stream that holds only tables an error. The result needs no test, as the source
    // never suspends.
    jpeg_read_header(&info, TRUE);
    // Multiplied in 64 bits. A 40000 x 40000 header gives 1600000000, above the limit of
    // 1073741824, and ends as "too large to check (Picture of 40000x40000)".
    if (quint64(info.image_width) * info.image_height > kLargestPicture) {
        errors.tooLarge = true;
        std::snprintf(errors.error, sizeof errors.error, "Picture of %ux%u", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return Outcome::Failed;
    }
    info.scale_num = 1;
    // At one eighth the compressed data are still read in full, so damage shows up, but far fewer
    // pixels are made: 4000 x 3000 comes out as 500 x 375.
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    info.do_block_smoothing = FALSE;
    // Grey skips the colour conversion. Other colour spaces keep their default, because libjpeg
    // has no way from CMYK to grey, for one, and would fail a good picture.
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_GRAYSCALE)
        info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    // Allocated after the start, when the output width is known, and from the image pool, so
    // destroying info frees it even after a jump.
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height) {
        if (RepairState::AbortRequested.load(std::memory_order_relaxed) != 0) {
            // Leaves without jpeg_finish_decompress, which raises an error while rows are still
            // unread.
            jpeg_destroy_decompress(&info);
            return Outcome::Stopped;
        }
        jpeg_read_scanlines(&info, row, 1);
    }
    // Reads on to the end-of-image marker, so a warning about missing data can still be added
    // here.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return Outcome::Decoded;
}

} // namespace

PhotoCheck CheckJpegDecodes(const std::vector<JpegBytes> &pieces)
{
    CheckErrors errors;
    PhotoCheck check;
    qint64 total = 0;
    for (const JpegBytes &piece : pieces)
        total += qMax<qint64>(piece.size, 0);
    // Caught before decoding, where FillSource would hand out its made-up end and the decoder
    // would complain of something else.
    if (total == 0) {
        check.decoderMessage = QStringLiteral("Empty input file");
        return check;
    }
    switch (Decode(pieces, errors)) {
    case Outcome::Decoded:
        check.verdict = errors.warnings == 0 ? PhotoVerdict::Repaired : PhotoVerdict::RepairedWithDamage;
        // Empty after a decode without warnings, since firstWarning starts zeroed.
        check.decoderMessage = QString::fromLatin1(errors.firstWarning);
        break;
    case Outcome::Failed:
        check.decoderMessage = errors.tooLarge
                                   ? QStringLiteral("too large to check (%1)").arg(QString::fromLatin1(errors.error))
                                   : QString::fromLatin1(errors.error);
        break;
    case Outcome::Stopped:
        check.decoderMessage = QStringLiteral("stopped");
        break;
    }
    return check;
}

PhotoCheck CheckJpegFile(const QString &path)
{
    QFile file(path);
    PhotoCheck check;
    if (!file.open(QIODevice::ReadOnly)) {
        check.decoderMessage = file.errorString();
        return check;
    }
    const qint64 size = file.size();
    if (size <= 0)
        return CheckJpegDecodes({});
    // The mapping lasts until file is destroyed on return, after the check has finished with it.
    if (const uchar *mapped = file.map(0, size))
        return CheckJpegDecodes({{reinterpret_cast<const char *>(mapped), size}});
    const QByteArray bytes = file.readAll(); // a file that cannot be mapped
    return CheckJpegDecodes({{bytes.constData(), bytes.size()}});
}

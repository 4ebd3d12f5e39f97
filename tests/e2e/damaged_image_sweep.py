#!/usr/bin/env python3
"""Damaged variants of the fixture images of every reader through
scan_image --mode quick --save: no crash, no hang, no output past the
limit, no change to the source, nothing written outside the save folder.

Usage: damaged_image_sweep.py SCAN_IMAGE FIXTURES_DIR [WORK_DIR]

Then one file of the FAT, exFAT, NTFS, HFS+, BTRFS and APFS images gets a
recorded size far past its data (size_patch.py): the listing must cut it
to the data and mark it, the saving run write no more and say so. The
forensic images of make_forensic_sets.sh (E01 and S01 sets, one E01 volume,
AFF, an AFF set) go through scan_image --forensic with their FAT16 volume,
each cut to half, its header zeroed, with 200 bytes flipped, without a
middle member and with a member of another acquisition; the images that
claim 2^40, 2^64-1 and 2^32-1 sectors or 2^48 bytes are scanned as they
are: no crash or hang, every run bounded, a missing or foreign member named
and a claim said ("The image claims"). Last, Stop is pressed
one second into deep scans of a blank 1 TiB sparse source: each must end
within 30 s of it (how long each went on is printed).

The images come from the fixture scripts (ext2/3/4 from make_ext_sizes.sh,
FAT16, exFAT, NTFS, HFS+, APFS and BTRFS from their own scripts); each gets
VARIANTS copies with bytes changed at places drawn from a fixed seed (runs
of random bytes, of 0xFF and of zeros, most in the first 4 MiB where the
file systems keep their records). Every run is limited by prlimit --fsize
(twice the image's size per written file) and timeout; the source's sha256
is compared after it, and every path below the save folder must resolve
inside it. Exit 0 when all runs were clean, 1 with the faults listed, 77
when prlimit, timeout or every fixture script is missing.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = 20261230
VARIANTS = 5
RUN_SECONDS = 60

# script, image below its folder, --fs value
IMAGES = [
    ("make_ext_sizes.sh", "ext2.img", "ext"),
    ("make_ext_sizes.sh", "ext3.img", "ext"),
    ("make_ext_sizes.sh", "ext4.img", "ext"),
    ("make_fat.sh", "save16.img", "fat"),
    ("make_exfat_fixture.sh", "exfat.img", "exfat"),
    ("make_ntfs_fixture.sh", "ntfs.img", "ntfs"),
    ("make_hfs.sh", "h.img", "hfs"),
    ("make_apfs.sh", "mkapfs.img", "apfs"),
    ("make_btrfs.sh", "plain.img", "btrfs"),
]

# One file's recorded size set far past its data by size_patch.py: script,
# image, --fs value, size_patch.py kind, the name as the volume keeps it,
# the path scan_image lists, the size written. The listing must cut the
# size to no more than the file's allocation (its size as listed from the
# undamaged image, rounded up to 64 KiB) and the saving run must write
# that much, its first bytes the undamaged file's, and name the file as
# larger than its data.
OVERSIZE = [
    ("make_fat.sh", "save16.img", "fat", "fat", "BIG     BIN", "Docs/2019/big.bin", 0x800000),
    ("make_fat.sh", "save16.img", "fat", "fat", "BIG     BIN", "Docs/2019/big.bin", 0xF0000000),
    ("make_exfat_fixture.sh", "exfat.img", "exfat", "exfat", "chain_a.bin", "Photos/chain_a.bin", 0x2000000),
    ("make_exfat_fixture.sh", "exfat.img", "exfat", "exfat", "chain_a.bin", "Photos/chain_a.bin", 1 << 50),
    ("make_ntfs_fixture.sh", "ntfs.img", "ntfs", "ntfs", "IMG_0003.JPG", "Photos/Family/IMG_0003.JPG", 0x1000000),
    ("make_ntfs_fixture.sh", "ntfs.img", "ntfs", "ntfs", "IMG_0003.JPG", "Photos/Family/IMG_0003.JPG", 1 << 50),
    ("make_hfs.sh", "h.img", "hfs", "hfs", "f1.txt", "many/f1.txt", 0x100000),
    ("make_hfs.sh", "h.img", "hfs", "hfs", "f1.txt", "many/f1.txt", 1 << 50),
    ("make_btrfs.sh", "plain.img", "btrfs", "btrfs", "shot.jpg", "photos/shot.jpg", 1 << 50),
    ("make_apfs.sh", "apfs.raw", "apfs", "apfs", "a_file", "a_directory/a_file", 1 << 50),
    # Fragmented files whose later pieces lie before their first one: cut
    # to their own mapping, not to where their first cluster lies.
    ("make_backward_extents.sh", "ntfs.img", "ntfs", "ntfs", "back.bin", "back.bin", 1 << 50),
    ("make_backward_extents.sh", "hfsplus.raw", "hfs", "hfs", "passwords.txt", "passwords.txt", 1 << 50),
    ("make_backward_extents.sh", "btrfs.img", "btrfs", "btrfs", "back.bin", "back.bin", 1 << 50),
]
BEYOND_DATA = "the file's size is larger than its data"

# The forensic images (make_forensic_sets.sh): the files of one image, the
# one scan_image is given, its FAT16 volume's first sector, and the member
# of another acquisition that may take a member's place (its name then).
FORENSIC_SCRIPT = "make_forensic_sets.sh"
FORENSIC = [
    ([f"set7.E0{n}" for n in range(1, 8)], "set7.E02", 2048, ("mixed/case.E03", "set7.E03")),
    (["smart3.s01", "smart3.s02", "smart3.s03"], "smart3.s03", 2048, None),
    (["vol.E01"], "vol.E01", 0, None),
    (["disk.aff"], "disk.aff", 2048, None),
    ([f"disk.afd/file_00{n}.aff" for n in range(6)], "disk.afd/file_000.aff", 2048,
     ("mixed.afd/file_001.aff", "disk.afd/file_001.aff")),
]
# Images that claim far more than their data, scanned as they are.
FORENSIC_CLAIMS = ["big.E01", "huge.E01", "big.s01", "big.aff"]
FORENSIC_FLIPS = 200
CLAIM_SAID = "The image claims"

# Stop pressed one second into a deep scan of a blank 1 TiB source (sparse:
# it reads as zeros) that every reader searches to its end: each run must
# end well within STOP_SECONDS of it.
STOP_READERS = ("fat", "exfat", "ntfs", "hfs", "ext", "btrfs", "raw")
STOP_AFTER_MS = 1000
STOP_SECONDS = 30


def listed_size(stdout, path):
    for line in stdout.decode(errors="replace").splitlines():
        cells = line.split("\t")
        if len(cells) >= 4 and cells[1] == "f" and cells[3] == path:
            return int(cells[2])
    return None


def oversize(scan_image, image, fs, kind, name, path, size, case):
    """The faults of one OVERSIZE row."""
    label = f"{os.path.basename(image)} {path} sized {size}"
    faults = []
    plain = os.path.join(case, "plain")
    p = subprocess.run([scan_image, "--fs", fs, "--mode", "quick", "--save", plain, image],
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_SECONDS)
    original = listed_size(p.stdout, path)
    if original is None:
        return [f"{label}: the undamaged image does not list the file"]
    with open(os.path.join(plain, "#Root", path), "rb") as f:
        original_bytes = f.read()
    variant = os.path.join(case, os.path.basename(image))
    subprocess.run(["cp", "--sparse=always", image, variant], check=True)
    patched = subprocess.run([sys.executable, os.path.join(HERE, "size_patch.py"), kind, variant, name, str(size)],
                             capture_output=True)
    if patched.returncode != 0:
        return [f"{label}: size_patch.py: {patched.stderr.decode(errors='replace').strip()}"]
    out = os.path.join(case, "saved")
    limit = 2 * os.path.getsize(image)
    p = subprocess.run(["prlimit", f"--fsize={limit}", "timeout", "-s", "KILL", str(RUN_SECONDS), scan_image,
                        "--fs", fs, "--mode", "quick", "--save", out, variant],
                       stdin=subprocess.DEVNULL, capture_output=True)
    if p.returncode != 0:
        return [f"{label}: scan_image gave {p.returncode}"]
    listed = listed_size(p.stdout, path)
    most = (original + 0xFFFF) // 0x10000 * 0x10000
    if listed is None:
        return [f"{label}: the file is not listed"]
    if listed < original or listed > most:
        faults.append(f"{label}: listed as {listed} bytes, its data holds {original} to {most}")
    saved = os.path.join(out, "#Root", path)
    data = open(saved, "rb").read() if os.path.exists(saved) else None
    if data is None or len(data) != listed or not data.startswith(original_bytes):
        faults.append(f"{label}: saved {None if data is None else len(data)} bytes, not the {listed} listed "
                      f"starting with the undamaged file")
    said = f"{saved}: {BEYOND_DATA}"
    if said not in p.stderr.decode(errors="replace"):
        faults.append(f"{label}: the run does not say \"{said}\"")
    return faults


def stop_runs(scan_image, work):
    """The faults of the runs that Stop must end; prints how long each went on."""
    blank = os.path.join(work, "blank.img")
    with open(blank, "wb") as f:
        f.truncate(1 << 40)
    faults = []
    for fs in STOP_READERS:
        command = ["timeout", "-s", "KILL", str(STOP_SECONDS + STOP_AFTER_MS // 1000), scan_image, "--fs", fs,
                   "--mode", "deep", "--stop-after", str(STOP_AFTER_MS), blank]
        p = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = [line for line in p.stderr.decode(errors="replace").splitlines() if "after Stop" in line]
        if p.returncode in (137, -9):
            faults.append(f"{fs} deep scan of a blank 1 TiB source: no end within {STOP_SECONDS} s of Stop")
        elif p.returncode != 0:
            faults.append(f"{fs} deep scan of a blank 1 TiB source gave {p.returncode}")
        print(f"# {fs} deep, blank 1 TiB, Stop after {STOP_AFTER_MS} ms: "
              f"{said[-1].lstrip('# ') if said else 'ended before Stop'}")
    os.remove(blank)
    return faults


def forensic_run(scan_image, chosen, start, out, limit):
    """scan_image --forensic on `chosen`'s volume at `start`, bounded."""
    command = ["prlimit", f"--fsize={limit}", "timeout", "-s", "KILL", str(RUN_SECONDS), scan_image,
               "--forensic", chosen, "--start", str(start), "--fs", "fat", "--mode", "quick", "--save", out]
    return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def run_faults(label, p, limit):
    """What a run's end says is wrong: a hang, a file past the limit, a signal."""
    if p.returncode in (137, -9):
        return [f"{label}: no end within {RUN_SECONDS} s"]
    if p.returncode in (-25, 153):
        return [f"{label}: a saved file grew past {limit} bytes"]
    if p.returncode < 0 or p.returncode > 128:
        return [f"{label}: ended by signal {abs(p.returncode) % 128} "
                f"({p.stderr.decode(errors='replace').strip()[-200:]})"]
    return []


def forensic(scan_image, folder, work, rng):
    """The forensic images' variants; their faults and the number of runs."""
    faults = []
    runs = 0
    limit = 2 * os.path.getsize(os.path.join(folder, "disk.raw"))
    for files, chosen, start, foreign in FORENSIC:
        variants = ["half", "header zeroed", f"{FORENSIC_FLIPS} byte flips"]
        if len(files) > 2:
            variants.append("a missing member")
        if foreign:
            variants.append("a member of another acquisition")
        for variant in variants:
            case = os.path.join(work, "runs", "forensic")
            shutil.rmtree(case, ignore_errors=True)
            for name in files:
                os.makedirs(os.path.dirname(os.path.join(case, name)), exist_ok=True)
                shutil.copyfile(os.path.join(folder, name), os.path.join(case, name))
            middle = os.path.join(case, files[len(files) // 2])
            named = None
            if variant == "half":
                os.truncate(middle, os.path.getsize(middle) // 2)
            elif variant == "header zeroed":
                first = os.path.join(case, files[0])
                with open(first, "r+b") as f:
                    f.write(b"\0" * min(65536, os.path.getsize(first)))
            elif variant.endswith("byte flips"):
                sizes = [(os.path.join(case, name), os.path.getsize(os.path.join(case, name))) for name in files]
                total = sum(size for _, size in sizes)
                for _ in range(FORENSIC_FLIPS):
                    at = rng.randrange(total)
                    for path, size in sizes:
                        if at < size:
                            with open(path, "r+b") as f:
                                f.seek(at)
                                byte = f.read(1)
                                f.seek(at)
                                f.write(bytes([byte[0] ^ (1 + rng.randrange(255))]))
                            break
                        at -= size
            elif variant == "a missing member":
                named = os.path.basename(files[2])
                os.remove(os.path.join(case, files[2]))
            else:
                other, place = foreign
                named = os.path.basename(place)
                shutil.copyfile(os.path.join(folder, other), os.path.join(case, place))
            sums = {name: sha256(os.path.join(case, name)) for name in files if os.path.exists(os.path.join(case, name))}
            out = os.path.join(case, "saved")
            p = forensic_run(scan_image, os.path.join(case, chosen if os.path.exists(os.path.join(case, chosen))
                                                      else files[-1]), start, out, limit)
            runs += 1
            label = f"{chosen}, {variant}"
            faults += run_faults(label, p, limit)
            if any(sha256(os.path.join(case, name)) != digest for name, digest in sums.items()):
                faults.append(f"{label}: a member changed")
            root = os.path.realpath(out)
            for base, folders, names in os.walk(out):
                for entry in folders + names:
                    if not inside(root, os.path.join(base, entry)):
                        faults.append(f"{label}: {os.path.join(base, entry)} leads outside the save folder")
            if named and named not in p.stderr.decode(errors="replace"):
                faults.append(f"{label}: the run does not name {named}")
            shutil.rmtree(case)
    for name in FORENSIC_CLAIMS:
        case = os.path.join(work, "runs", "claim")
        os.makedirs(case)
        image = os.path.join(case, name)
        shutil.copyfile(os.path.join(folder, name), image)
        p = forensic_run(scan_image, image, 2048, os.path.join(case, "saved"), limit)
        runs += 1
        label = f"{name} as it claims"
        faults += run_faults(label, p, limit)
        if CLAIM_SAID not in p.stderr.decode(errors="replace"):
            faults.append(f"{label}: the run does not say \"{CLAIM_SAID} ...\"")
        shutil.rmtree(case)
    return faults, runs


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def damage(path, rng):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        for _ in range(24):
            span = min(size, 4 << 20) if rng.random() < 0.8 else size
            at = rng.randrange(0, max(1, span - 16))
            length = rng.choice((1, 2, 4, 8, 16))
            kind = rng.random()
            if kind < 0.5:
                data = bytes(rng.randrange(256) for _ in range(length))
            elif kind < 0.8:
                data = b"\xff" * length
            else:
                data = b"\0" * length
            f.seek(at)
            f.write(data)


def inside(root, path):
    real = os.path.realpath(path)
    return real == root or real.startswith(root + os.sep)


def main(argv):
    if len(argv) > 1 and argv[1] in ("--help", "-h"):
        print(__doc__.strip())
        return 0
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    scan_image, fixtures = argv[1], argv[2]
    for tool in ("prlimit", "timeout"):
        if not shutil.which(tool):
            print(f"{tool} missing", file=sys.stderr)
            return 77
    if len(argv) > 3:
        return sweep(scan_image, fixtures, argv[3])
    with tempfile.TemporaryDirectory(prefix="sweep-") as work:
        return sweep(scan_image, fixtures, work)


def sweep(scan_image, fixtures, work):
    made = {}
    faults = []
    runs = 0
    rng = random.Random(SEED)

    def make(script):
        """Whether the fixture script made its folder (run once)."""
        if script not in made:
            p = subprocess.run(["bash", os.path.join(fixtures, script), os.path.join(work, script[:-3])],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               timeout=300)
            made[script] = p.returncode == 0
            if p.returncode != 0:
                print(f"# {script} gave {p.returncode}: {p.stderr.decode(errors='replace').strip()[:200]}")
        return made[script]

    for script, name, fs in IMAGES:
        image = os.path.join(work, script[:-3], name)
        if not make(script) or not os.path.exists(image):
            continue
        limit = 2 * os.path.getsize(image)
        for v in range(VARIANTS):
            case = os.path.join(work, "runs", f"{name}.{v}")
            os.makedirs(case)
            variant = os.path.join(case, name)
            subprocess.run(["cp", "--sparse=always", image, variant], check=True)
            damage(variant, rng)
            before = sha256(variant)
            out = os.path.join(case, "saved")
            command = ["prlimit", f"--fsize={limit}", "timeout", "-s", "KILL", str(RUN_SECONDS), scan_image,
                       "--fs", fs, "--mode", "quick", "--save", out, variant]
            p = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            runs += 1
            label = f"{name} variant {v}"
            if p.returncode == 137 or p.returncode == -9:
                faults.append(f"{label}: no end within {RUN_SECONDS} s")
            elif p.returncode in (-25, 153):  # SIGXFSZ: a file reached the prlimit
                faults.append(f"{label}: a saved file grew past {limit} bytes")
            elif p.returncode < 0 or p.returncode > 128:
                faults.append(f"{label}: ended by signal {abs(p.returncode) % 128} "
                              f"({p.stderr.decode(errors='replace').strip()[-200:]})")
            if sha256(variant) != before:
                faults.append(f"{label}: the source changed")
            root = os.path.realpath(out)
            total = 0
            for base, folders, files in os.walk(out):
                for entry in folders + files:
                    path = os.path.join(base, entry)
                    if not inside(root, path):
                        faults.append(f"{label}: {path} leads outside the save folder")
                for entry in files:
                    total += os.lstat(os.path.join(base, entry)).st_size
            if total > limit:
                faults.append(f"{label}: {total} bytes saved from a {limit // 2}-byte image")
            extra = sorted(set(os.listdir(case)) - {name, "saved"})
            if extra:
                faults.append(f"{label}: written beside the save folder: {' '.join(extra)}")
            shutil.rmtree(case)
    for number, (script, name, fs, kind, record, path, size) in enumerate(OVERSIZE):
        image = os.path.join(work, script[:-3], name)
        if not make(script) or not os.path.exists(image):
            continue
        case = os.path.join(work, "runs", f"oversize.{number}")
        os.makedirs(case)
        faults += oversize(scan_image, image, fs, kind, record, path, size, case)
        runs += 1
        shutil.rmtree(case)
    folder = os.path.join(work, FORENSIC_SCRIPT[:-3])
    p = subprocess.run(["bash", os.path.join(fixtures, FORENSIC_SCRIPT), folder], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    if p.returncode == 0:
        found, counted = forensic(scan_image, folder, work, rng)
        faults += found
        runs += counted
    else:
        print(f"# {FORENSIC_SCRIPT} gave {p.returncode}: {p.stderr.decode(errors='replace').strip()[:200]}")
    faults += stop_runs(scan_image, work)
    if runs == 0:
        print("no fixture image could be made", file=sys.stderr)
        return 77
    for fault in faults:
        print(fault)
    print(f"{runs} runs, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

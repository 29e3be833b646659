# The Debian 12 packages Tolvane builds and runs with. Sourced by demo.sh and
# test.sh.

# libzip-dev: the ODF packages a run of pictures and formulas goes to the
# office in, and the documents the office gives back.
# libxml2-dev: its table of HTML's named entities decodes the HTML of
# imported questions (&alpha;, &le;, ...).
# libsodium-dev: Argon2id, the salted slow hash the users' passwords are
# stored as.
# libqrencode-dev: the QR code printed on every answer-sheet page.
# libopencv-{core,imgproc,imgcodecs}-dev: the scans of answer sheets:
# thresholds, contours, the fit of a page to its sheet (only these three
# modules: libopencv-dev would bring VTK, FFmpeg and Qt 5 along).
# libzxing-dev: the QR code read back from a scan.
# libpoppler-qt6-dev: the pages of a scanner's PDF. libtiff-dev: multi-page
# TIFF scans, their size read before a page is decoded.
# qt6-charts-dev: the charts of a marked paper's statistics (facility against
# discrimination, the totals, each question's choices).
# libmuparser-dev: evaluates the formulas of questions with numbers of their
# own, with no file, command or unbounded input reachable from a formula.
BUILD_PACKAGES="build-essential cmake pkg-config qt6-base-dev qt6-charts-dev libgl-dev libsqlcipher-dev \
sqlcipher libpq-dev libreoffice-dev fp-utils qt6-qpa-plugins fonts-dejavu-core fonts-liberation2 \
libzip-dev libxml2-dev libsodium-dev libqrencode-dev libopencv-core-dev libopencv-imgproc-dev \
libopencv-imgcodecs-dev libzxing-dev \
libpoppler-qt6-dev libtiff-dev libmuparser-dev"
# desktop-file-utils: the packaging test validates the menu entry; lintian:
# it checks the package as Debian checks its own.
# poppler-utils: pdftotext reads back the PDF files the office writes.
# postgresql: a throwaway server for the tests of a department's bank (it
# brings pg_dump and pg_restore, which the backup of such a bank uses).
TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev desktop-file-utils lintian poppler-utils \
postgresql"
# clang and its runtime (libFuzzer, the sanitizers): the fuzz targets.
FUZZ_PACKAGES="clang libclang-rt-14-dev"

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Writer with its windows on a desktop; without them where the windowed one
# is not already there (a server, CI). The two cannot be installed together.
writer_package() {
    if [ "${1:-}" = desktop ] || dpkg -s libreoffice-core >/dev/null 2>&1; then
        echo libreoffice-writer
    else
        echo libreoffice-writer-nogui
    fi
}

# The office's formula editor (the formula objects of a paper) beside
# Writer, in the same flavour; pandoc turns the TeX of formulas into MathML;
# poppler-utils (pdftoppm) makes the windows' preview a picture.
office_packages() {
    local writer
    writer=$(writer_package "${1:-}")
    echo "$writer" "${writer/writer/math}" pandoc poppler-utils
}

install_packages() {
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
}

build_tolvane() {
    cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$ROOT/build" -j"$(nproc)"
}

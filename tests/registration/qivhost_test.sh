#!/usr/bin/env bash
# Runs the design-time host against the built edit-controls package.
#   qivhost_test.sh <case> <qivhost> <package> <cmake> <edit install script> <utilities dir> <platform dir>
#                   <build dir> <README.md> <host version>
set -uo pipefail
case_=$1 host=$2 pkg=$3 cmake=$4 install_script=$5 utils_dir=$6 platform_dir=$7 build_dir=$8 readme=$9 v=${10}
sfx=_d$v  # the package suffix of the host version
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CACHE_HOME="$tmp/cache"  # the clean loads the host remembers, not in the user's cache
fail() { echo "FAIL: $*"; exit 1; }

# expect <wanted exit code> <stdout+stderr must match: grep -E pattern>... -- command...
expect() {
  local want=$1; shift
  local patterns=()
  while [ "$1" != "--" ]; do patterns+=("$1"); shift; done
  shift
  local out rc
  out=$("$@" 2>&1); rc=$?
  [ "$rc" -eq "$want" ] || fail "'$*' exited $rc, wanted $want; output:"$'\n'"$out"
  for p in "${patterns[@]}"; do
    grep -Eq -- "$p" <<<"$out" || fail "'$*' printed no line matching '$p'; output:"$'\n'"$out"
  done
  printf '%s\n' "$out"
}

case $case_ in
  palette)
    out=$(expect 0 '^Page QIVSoftware$' '^  TOrvixEdit \(bitmap 1768 bytes\)$' \
                   '^  TOrvixDBEdit \(bitmap 1768 bytes\)$' -- "$host" packages "$pkg") || { echo "$out"; exit 1; }
    # Exactly one page and the controls only.
    [ "$(grep -c '^Page ' <<<"$out")" -eq 1 ] || fail "more than one page: $out"
    [ "$(grep -c '^  ' <<<"$out")" -eq 2 ] || fail "the page should hold the two controls: $out"
    [ "$(grep '^  ' <<<"$out" | head -n1)" = "  TOrvixEdit (bitmap 1768 bytes)" ] || fail "the plain control first: $out"
    ;;
  inspect)
    out=$(expect 0 '^TOrvixEdit$' '^  CornerRound: Byte = 10$' '^  AntialiasMode: TAntialiasMode = AMShape$' \
                   '^  BorderSize: Byte = 1$' '^    TopLeft: Boolean = True$' '^  OnMouseEnter: TNotifyEvent$' \
                   -- "$host" --package "$pkg" inspect TOrvixEdit) || { echo "$out"; exit 1; }
    # Events and objects under their types' names; no colour of the control's own.
    for want in '^  OnDragDrop: TDragDropEvent$' '^  OnStartDock: TStartDockEvent$' '^  PopupMenu: TPopupMenu$' \
                '^  Corners: TEditCorners$' '^  Margins: TMargins$' '^  Properties: TEditProperties$' \
                '^    Focused: TEditProperty$'; do
      grep -Eq "$want" <<<"$out" || fail "no $want in: $out"
    done
    grep -Eq '^  (Color|OnResize): |TMethod' <<<"$out" && fail "Color, OnResize or TMethod shown: $out"
    # Declaration order: inherited properties before the control's own.
    a=$(grep -n '^  Left: ' <<<"$out" | cut -d: -f1); b=$(grep -n '^  AlignmentVert: ' <<<"$out" | cut -d: -f1)
    [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ] || fail "Left should come before AlignmentVert: $out"
    expect 1 'Class TQIVEdit not found' -- "$host" --package "$pkg" inspect TQIVEdit >/dev/null || exit 1
    expect 1 'Class TOrvixEdit not found' -- "$host" inspect TOrvixEdit >/dev/null || exit 1
    ;;
  form)
    form=$tmp/Unit1.txt
    expect 0 'OrvixEdit1: TOrvixEdit' -- "$host" --package "$pkg" new TOrvixEdit "$form" >/dev/null || exit 1
    grep -q '^object Form1: TForm$' "$form" || fail "no form object in $(cat "$form")"
    grep -q '^  object OrvixEdit1: TOrvixEdit$' "$form" || fail "no edit object in $(cat "$form")"
    grep -q 'BorderSize' "$form" && fail "a default value was written: $(cat "$form")"
    out=$(expect 0 '^Form1: TForm$' '^  OrvixEdit1: TOrvixEdit$' -- "$host" --package "$pkg" load "$form") || { echo "$out"; exit 1; }
    expect 0 'OrvixDBEdit1: TOrvixDBEdit' -- "$host" --package "$pkg" new TOrvixDBEdit "$tmp/db.txt" >/dev/null || exit 1
    expect 0 '^  OrvixDBEdit1: TOrvixDBEdit$' -- "$host" --package "$pkg" load "$tmp/db.txt" >/dev/null || exit 1
    # Without the package the class is unknown to the reader, and the host says how to load it.
    out=$(expect 1 '^qivhost: Line [0-9]+: Class TOrvixEdit not found$' \
                   "^Load the package that registers it: qivhost --package <lib> load $form\$" \
                   -- "$host" load "$form") || { echo "$out"; exit 1; }
    expect 1 '^qivhost: Class TOrvixDBEdit not found$' \
             "^Load the package that registers it: qivhost --package-dir $tmp --package <lib> inspect TOrvixDBEdit\$" \
             -- "$host" --package-dir "$tmp" inspect TOrvixDBEdit >/dev/null || exit 1
    expect 1 'Cannot read' -- "$host" load "$tmp/none.txt" >/dev/null || exit 1
    expect 1 'Cannot read' -- "$host" load "$tmp" >/dev/null || exit 1
    : >"$tmp/empty.txt"
    expect 1 "Line 1: 'object' expected but end of file found" -- "$host" load "$tmp/empty.txt" >/dev/null || exit 1
    printf 'object Form1: TForm\n  Bogus = 1\nend\n' >"$tmp/bad.txt"
    expect 1 'Line 2: Property Bogus does not exist' -- "$host" load "$tmp/bad.txt" >/dev/null || exit 1
    expect 1 'Cannot write' -- "$host" --package "$pkg" new TOrvixEdit "$tmp/nodir/x.txt" >/dev/null || exit 1
    expect 1 'Class TNothing not found' -- "$host" --package "$pkg" new TNothing "$form" >/dev/null || exit 1
    expect 2 'usage' -- "$host" frobnicate >/dev/null || exit 1
    ;;
  convert)
    forms=$(dirname "$readme")/tests/apps/forms
    # Strictly, parts the class library lacks stop the load at their line; tolerantly each is
    # skipped with its line and the rest loads, unknown classes as placeholders.
    expect 1 'Line 3: Property GlassFrame.Enabled does not exist' -- "$host" load "$forms/customer-unknown.txt" >/dev/null || exit 1
    # A reference into a data module that is not loaded is reported, not fatal.
    out=$(expect 0 '^Line 3: Property GlassFrame.Enabled does not exist \(skipped\)$' '^Line 4: Class TFlowPanel not found \(skipped\)$' \
                   '^Line 18: Class TADOQuery not found \(skipped\)$' \
                   '^Line 14: Component DataModule1.CustomerSource does not exist \(skipped\)$' \
                   '^4 problems skipped$' '^  Panel1: TFlowPanel \(placeholder\)$' '^  CityEdit: TDBEdit$' \
                   '^  Query1: TADOQuery \(placeholder\)$' \
                   -- "$host" --package "$pkg" load --tolerant "$forms/customer-unknown.txt") || { echo "$out"; exit 1; }
    # The plain edits become ours; what the new classes do not publish is listed; the result
    # reads back strictly and keeps the form's own properties, the data binding and positions.
    out=$(expect 0 '^Wrote .*: 3 objects replaced, [0-9]+ propert(y|ies) dropped$' '^Reads back strictly$' \
                   '^Line 19: NameEdit: TextHint = .Name. dropped: Property TextHint does not exist$' \
                   -- "$host" --package "$pkg" convert "$forms/customer.txt" "$tmp/out.txt" \
                      --replace TEdit=TOrvixEdit,TDBEdit=TOrvixDBEdit) || { echo "$out"; exit 1; }
    grep -Eq "PasswordChar|Alignment|Font\.|Text = " <<<"$out" && fail "a property both classes publish was dropped: $out"
    for want in '^  object NameEdit: TOrvixEdit$' '^  object CityEdit: TOrvixDBEdit$' "^    PasswordChar = '\*'$" \
                '^    DataSource = CustomerSource$' '^  ClientWidth = 320$' '^    Left = 260$' "^    Text = 'Ada'$" \
                '^    Alignment = taRightJustify$' '^    Font.Color = clRed$' '^    Font.Style = \[fsBold\]$' \
                '^    Text = #1055#1048#1053$'; do
      grep -Eq -- "$want" "$tmp/out.txt" || fail "no $want in: $(cat "$tmp/out.txt")"
    done
    # Only the classes change: the rest is as the file had it, its mark and line ends too.
    sed -e 's/: TEdit$/: TOrvixEdit/' -e 's/: TDBEdit$/: TOrvixDBEdit/' -e '/TextHint = /d' "$forms/customer.txt" >"$tmp/want.txt"
    cmp -s "$tmp/want.txt" "$tmp/out.txt" || fail "convert changed more than the classes: $(diff "$tmp/want.txt" "$tmp/out.txt")"
    { printf '\xef\xbb\xbf'; sed 's/$/\r/' "$forms/customer.txt"; } >"$tmp/crlf.txt"
    expect 0 '^Reads back strictly$' -- "$host" --package "$pkg" convert "$tmp/crlf.txt" "$tmp/crlf-out.txt" \
           --replace TEdit=TOrvixEdit >/dev/null || exit 1
    [ "$(head -c 3 "$tmp/crlf-out.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "the byte-order mark was dropped"
    grep -qv $'\r$' "$tmp/crlf-out.txt" && fail "a line lost its CR: $(grep -nv $'\r$' "$tmp/crlf-out.txt")"
    out=$(expect 0 '^  NameEdit: TOrvixEdit$' '^  CityEdit: TOrvixDBEdit$' -- "$host" --package "$pkg" load "$tmp/out.txt") || { echo "$out"; exit 1; }
    # The new classes come from a package: without it the command says which to load.
    expect 1 'Class TOrvixEdit not found' -- "$host" convert "$forms/customer.txt" "$tmp/o2.txt" --replace TEdit=TOrvixEdit >/dev/null || exit 1
    expect 2 'usage' -- "$host" convert "$forms/customer.txt" "$tmp/o2.txt" >/dev/null || exit 1
    expect 1 'From=To pairs' -- "$host" convert "$forms/customer.txt" "$tmp/o2.txt" --replace TEdit >/dev/null || exit 1
    ;;
  missing)
    # The package installed without its build paths finds its required libraries only where
    # the loader looks: there the platform's are, the utilities package is not. The check says
    # so by the required package's name before the loader sees the file.
    "$cmake" -DCMAKE_INSTALL_PREFIX="$tmp/p" -DCMAKE_INSTALL_LIBDIR=lib -P "$install_script" >/dev/null ||
      fail "cannot install the package"
    copy=$(ls "$tmp"/p/lib/libpack_TOrvixEdit"$sfx".so.*.* | head -n1)
    [ -f "$copy" ] || fail "no installed package"
    out=$(expect 1 "^qivhost: Can't load package $copy\\.$" \
                   "^pack_TOrvixEdit$sfx requires the package pack_TQIVBmpUtils$sfx, which is missing: .*not found: libpack_TQIVBmpUtils$sfx" \
                   -- env LD_LIBRARY_PATH="$platform_dir" "$host" packages "$copy") || { echo "$out"; exit 1; }
    grep -q '^Page' <<<"$out" && fail "a palette printed after a failed load: $out"
    # With the utilities where the loader looks, the same file loads.
    expect 0 '^  TOrvixEdit ' -- env LD_LIBRARY_PATH="$platform_dir:$utils_dir" "$host" packages "$copy" >/dev/null || exit 1
    expect 1 "Can't load package $tmp/none.so" 'No such file' -- "$host" packages "$tmp/none.so" >/dev/null || exit 1
    ;;
  refused)
    # Files that are no package are refused with the reason; nothing of them runs, nothing crashes.
    half=$(( $(stat -L -c %s "$pkg") / 2 ))
    head -c "$half" "$pkg" >"$tmp/libpack_Cut.so"
    head -c 40 "$pkg" >"$tmp/libpack_Header.so"
    expect 1 "^$tmp/libpack_Cut.so is truncated or damaged: its (loadable segment|section header table)" \
             -- "$host" packages "$tmp/libpack_Cut.so" >/dev/null || exit 1
    expect 1 "^$tmp/libpack_Header.so is truncated or damaged: its ELF header ends at byte 64" \
             -- "$host" --package "$tmp/libpack_Header.so" inspect TOrvixEdit >/dev/null || exit 1
    utils=$(ls "$utils_dir"/libpack_TQIVBmpUtils"$sfx".so)
    expect 1 "^$utils is not a package: it has no registration entry QIV_Register\$" \
             -- "$host" packages "$utils" >/dev/null || exit 1
    libz=$(ldconfig -p 2>/dev/null | awk '/libz\.so\.1 .*x86-64|libz\.so\.1 \(libc6\)/ { print $NF; exit }')
    if [ -n "$libz" ] && [ -f "$libz" ]; then
      expect 1 "^$libz is not a package: it has no registration entry QIV_Register\$" \
               -- "$host" packages "$libz" >/dev/null || exit 1
    fi
    # A package others may write could change behind the host's back: refused, with its mode.
    mkdir "$tmp/open" && cp "$pkg" "$tmp/open/libpack_Open.so" && chmod 0666 "$tmp/open/libpack_Open.so"
    expect 1 "^$tmp/open/libpack_Open.so may be written by others than its owner \(mode 0666\)\$" \
             -- "$host" packages "$tmp/open/libpack_Open.so" >/dev/null || exit 1
    expect 2 'usage' -- "$host" --package >/dev/null || exit 1
    expect 2 'usage' -- "$host" --frobnicate x inspect TOrvixEdit >/dev/null || exit 1
    expect 1 "^qivhost: Package folder $tmp/none: No such file or directory\$" \
             -- "$host" --package-dir "$tmp/none" inspect TOrvixEdit >/dev/null || exit 1
    ;;
  folders)
    # A link to the package from another folder loads only when the package's own folder is given.
    mkdir "$tmp/pk"
    ln -s "$pkg" "$tmp/pk/libpack_TOrvixEdit$sfx.so"
    real=$(readlink -f "$pkg")
    out=$(expect 1 "^$tmp/pk/libpack_TOrvixEdit$sfx.so is not in a package folder: its file $real lies outside $(readlink -f "$tmp/pk")\$" \
                   -- "$host" --package "$tmp/pk/libpack_TOrvixEdit$sfx.so" inspect TOrvixEdit) || { echo "$out"; exit 1; }
    grep -q '^TOrvixEdit$' <<<"$out" && fail "inspected after a refused load: $out"
    expect 0 '^TOrvixEdit$' -- "$host" --package-dir "$(dirname "$real")" --package "$tmp/pk/libpack_TOrvixEdit$sfx.so" \
             inspect TOrvixEdit >/dev/null || exit 1
    ;;
  readme)
    # The README's commands exactly as written, from a folder where build/release is this build;
    # the README names the version-7 files, a build of another version has its own suffix.
    mkdir -p "$tmp/run/build"
    ln -s "$build_dir" "$tmp/run/build/release"
    ln -s "$(cd "$(dirname "$readme")" && pwd)/apps" "$tmp/run/apps"  # the sample forms
    mapfile -t cmds < <(awk '/^## The design-time host/ { on = 1; next } /^## / { on = 0 }
                             on && /^    (mkdir|build\/release\/apps\/qivhost\/qivhost) / { sub(/^    /, ""); print }' "$readme")
    [ "${#cmds[@]}" -ge 5 ] || fail "the README shows ${#cmds[@]} qivhost commands, wanted at least 4 and the mkdir"
    all=
    for c in "${cmds[@]}"; do
      c=${c//_d7/$sfx}
      out=$(cd "$tmp/run" && bash -c "$c" 2>&1) || fail "README command failed: $c"$'\n'"$out"
      echo "$out"
      all+=$out$'\n'
    done
    grep -q '^  OrvixDBEdit1: TOrvixDBEdit$' <<<"$all" || fail "the README's commands should read the form back: $all"
    grep -q '^Name: pack_TOrvixEdit_d' <<<"$all" || fail "the README's commands should describe the package: $all"
    ;;
  describe)
    # The descriptor, read from the file without loading it.
    if [ "$v" -ge 6 ]; then platform="qivplat_vcl_d$v, qivplat_vcldb_d$v, qivplat_rtl_d$v, qivplat_dbrtl_d$v"
    else platform="qivplat_vcl_d$v, qivplat_vcldb_d$v"; fi
    out=$(expect 0 -- "$host" describe "$pkg") || { echo "$out"; exit 1; }
    want="Name: pack_TOrvixEdit_d$v
Units: pack_TOrvixEdit_d$v, OrvixEdit, QIVEdit, SysInit, OrvixDBEdit, QIVEdit_Reg
Requires: pack_TQIVBmpUtils_d$v, $platform
Kind: design and run time
Version: 1.0.0.0
Host version: $v
Description: QIV Software edit controls – TOrvixEdit and TOrvixDBEdit"
    [ "$out" = "$want" ] || fail "describe printed:"$'\n'"$out"$'\n'"wanted:"$'\n'"$want"
    # By its package name, from the folders given: the utilities package, which is no loadable package.
    expect 0 "^Name: pack_TQIVBmpUtils_d$v\$" '^Units: pack_TQIVBmpUtils_d'"$v"', QIVBmpUtils, SysInit$' \
             -- "$host" --package-dir "$utils_dir" describe "pack_TQIVBmpUtils_d$v" >/dev/null || exit 1
    expect 1 "^qivhost: No package pack_TQIVBmpUtils_d$v in \\.\$" -- "$host" describe "pack_TQIVBmpUtils_d$v" >/dev/null || exit 1
    expect 1 "^qivhost: $0 is not a package: it is not an ELF file\$" -- "$host" describe "$0" >/dev/null || exit 1
    half=$(( $(stat -L -c %s "$pkg") / 2 ))
    head -c "$half" "$pkg" >"$tmp/libpack_Cut.so"
    expect 1 "^qivhost: $tmp/libpack_Cut.so is truncated or damaged" -- "$host" describe "$tmp/libpack_Cut.so" >/dev/null || exit 1
    # A host of another version refuses the package by its descriptor; nothing is listed.
    other=$(( v == 7 ? 6 : 7 ))
    out=$(expect 1 "^$pkg is the package pack_TOrvixEdit_d$v for host version $v; this host is version $other\$" \
                   -- "$host" --host-version "$other" packages "$pkg") || { echo "$out"; exit 1; }
    grep -q '^Page' <<<"$out" && fail "a palette printed after a refused load: $out"
    expect 0 '^  TOrvixEdit ' -- "$host" --host-version "$v" packages "$pkg" >/dev/null || exit 1
    expect 1 '^qivhost: Host version 9: the host loads versions 4 to 7$' -- "$host" --host-version 9 packages "$pkg" >/dev/null || exit 1
    expect 2 'usage' -- "$host" --host-version seven packages "$pkg" >/dev/null || exit 1
    expect 2 'usage' -- "$host" describe >/dev/null || exit 1
    ;;
  render)
    # The sample gives edits heights of their own (AutoSize), which versions before 6 do not publish.
    if [ "$v" -lt 6 ]; then echo "render: the sample needs host version 6 or later (AutoSize)"; exit 0; fi
    # The sample renders, with the options after the file names or before the command.
    sample=$(dirname "$readme")/apps/qivhost/samples/Edits.txt
    expect 0 "^Wrote $tmp/a.png: 520 x 276 at 96 pixels per inch\$" \
             -- "$host" render "$sample" "$tmp/a.png" --package "$pkg" >/dev/null || exit 1
    [ "$(head -c 8 "$tmp/a.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "a.png is no PNG"
    expect 0 "^Wrote $tmp/b.png: 1040 x 552 at 192 pixels per inch\$" \
             -- "$host" --package "$pkg" render --design --dpi 192 --state focused "$sample" "$tmp/b.png" >/dev/null || exit 1
    QIV_DPI=144 expect 0 ' at 144 pixels per inch$' -- "$host" --package "$pkg" render "$sample" "$tmp/c.png" >/dev/null || exit 1
    # The reader's errors by line, and nothing written.
    printf 'object Form1: TForm\n  Width = 100\n  Bogus = 1\nend\n' >"$tmp/bad.txt"
    expect 1 '^qivhost: Line 3: Property Bogus does not exist$' -- "$host" render "$tmp/bad.txt" "$tmp/bad.png" >/dev/null || exit 1
    [ -e "$tmp/bad.png" ] && fail "a PNG was written for a form that cannot be read"
    printf 'object Form1: TForm\n  PixelsPerInch = 5\nend\n' >"$tmp/ppi.txt"
    expect 1 '^qivhost: Line 2: PixelsPerInch 5 is not from 24 to 1200$' -- "$host" render "$tmp/ppi.txt" "$tmp/p.png" >/dev/null || exit 1
    expect 1 'Line [0-9]+: Class TOrvixEdit not found' "^Load the package that registers it: qivhost --package <lib> render " \
             -- "$host" render "$sample" "$tmp/d.png" >/dev/null || exit 1
    expect 1 "Cannot read $tmp/none.txt" -- "$host" render "$tmp/none.txt" "$tmp/e.png" >/dev/null || exit 1
    # Tolerantly, unknown classes are drawn as their placeholders, each skip printed with its line;
    # at twice the resolution the picture is twice the size, frame and caption bar included.
    panels=$(dirname "$readme")/tests/apps/forms/unknown-panels.txt
    expect 1 '^qivhost: Line 16: Class TFlowPanel not found$' -- "$host" render "$panels" "$tmp/t.png" >/dev/null || exit 1
    [ -e "$tmp/t.png" ] && fail "a PNG was written for a form read strictly that has unknown classes"
    expect 0 '^Line 16: Class TFlowPanel not found \(skipped\)$' '^Line 30: Property ColCount does not exist \(skipped\)$' \
             '^5 problems skipped$' "^Wrote $tmp/t.png: 248 x 148 at 96 pixels per inch\$" \
             -- "$host" render --tolerant "$panels" "$tmp/t.png" >/dev/null || exit 1
    expect 0 "^Wrote $tmp/t2.png: 496 x 296 at 192 pixels per inch\$" \
             -- "$host" render "$panels" "$tmp/t2.png" --dpi 192 --tolerant >/dev/null || exit 1
    expect 1 "Cannot write $tmp/nodir/f.png" -- "$host" --package "$pkg" render "$sample" "$tmp/nodir/f.png" >/dev/null || exit 1
    # A form of a few bytes declaring a picture past the pixel-buffer limit (8 GiB here) is refused
    # before anything of its size is made; the time bound is generous, the unguarded run took 46 s.
    printf 'object Form1: TForm\n  ClientWidth = 46341\n  ClientHeight = 46341\nend\n' >"$tmp/huge.txt"
    expect 1 '^qivhost: Form1 is 46341 x 46341 pixels: its picture would take 8589953124 bytes, more than the limit of 1073741824 bytes \(QIV_DIB_LIMIT\)$' \
           -- timeout 30 "$host" render "$tmp/huge.txt" "$tmp/huge.png" >/dev/null || exit 1
    [ -e "$tmp/huge.png" ] && fail "a PNG was written for a form past the limit"
    # The limit is the library's one setting: a 100 x 100 picture takes 40000 bytes, which it lets
    # through at exactly that and refuses a byte below.
    printf 'object Form1: TForm\n  Width = 100\n  Height = 100\nend\n' >"$tmp/small.txt"
    QIV_DIB_LIMIT=40000 expect 0 "^Wrote $tmp/small.png: 100 x 100 " -- "$host" render "$tmp/small.txt" "$tmp/small.png" >/dev/null || exit 1
    rm -f "$tmp/small.png"
    QIV_DIB_LIMIT=39999 expect 1 '^qivhost: Form1 is 100 x 100 pixels: its picture would take 40000 bytes, more than the limit of 39999 bytes' \
           -- "$host" render "$tmp/small.txt" "$tmp/small.png" >/dev/null || exit 1
    [ -e "$tmp/small.png" ] && fail "a PNG was written for a form past a lowered limit"
    # A wrong command line is a usage error.
    for bad in "--dpi 10" "--dpi 1201" "--dpi abc" "--dpi" "--state sideways" "--frob 1"; do
      # shellcheck disable=SC2086
      expect 2 'usage' -- "$host" --package "$pkg" render "$sample" "$tmp/g.png" $bad >/dev/null || exit 1
    done
    expect 2 'usage' -- "$host" --package "$pkg" render "$sample" >/dev/null || exit 1
    [ -e "$tmp/g.png" ] && fail "a PNG was written for a wrong command line"
    ;;
  run)
    # Without an X display run says so before it reads anything; a wrong command line is a usage
    # error. (Running on a display is a test of test_demo_x11.)
    sample=$(dirname "$readme")/apps/qivhost/samples/StandardControls.txt
    DISPLAY= expect 1 '^qivhost: Cannot open the X display \(is DISPLAY set\?\)$' \
             -- "$host" --package "$pkg" run "$sample" >/dev/null || exit 1
    expect 2 'usage' -- "$host" --package "$pkg" run >/dev/null || exit 1
    expect 2 'usage' -- "$host" --package "$pkg" run "$sample" "$sample" >/dev/null || exit 1
    ;;
  *) fail "unknown case $case_" ;;
esac
echo "qivhost $case_: ok"

#!/usr/bin/env bash
# Installs a build tree into a prefix and removes it again, keeping a list of what it wrote:
#   scripts/install.sh install BUILD_DIR PREFIX
#   scripts/install.sh uninstall PREFIX
# The list, PREFIX/share/backprop-workbench/installed, names every file the install wrote and every
# folder it made ("f path" and "d path", relative to PREFIX), so that uninstall removes those and
# nothing else. The menu's cache (share/applications/mimeinfo.cache) counts as written when the
# install made it; one that was there before is refreshed, not removed, and so is the icon cache of
# a theme that was there before. The MIME database of the session types is built likewise: the files
# update-mime-database makes count as written when the install made share/mime; otherwise they are
# refreshed.
set -euo pipefail

list_path=share/backprop-workbench/installed
desktop_cache=share/applications/mimeinfo.cache

# Menus and icon themes pick new files up by themselves; these refresh their caches at once.
# refresh_caches PREFIX [existing]: with `existing`, only a menu cache that is there already.
refresh_caches() {
  local prefix=$1 menu_cache=$prefix/share/applications
  [ "${2:-}" = existing ] && menu_cache=$prefix/$desktop_cache
  if command -v update-desktop-database >/dev/null && [ -e "$menu_cache" ]; then
    update-desktop-database -q "$prefix/share/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null && [ -f "$prefix/share/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
  fi
  # With no description left (the last one removed) the database is not built again.
  if command -v update-mime-database >/dev/null && [ -n "$(ls -A "$prefix/share/mime/packages" 2>/dev/null)" ]; then
    update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || true
  fi
}

install_tree() {
  local build=$1 prefix=$2 stage path
  local -a files=() new_dirs=()
  # A trial install into a scratch folder says which files and folders the real one writes.
  stage=$(mktemp -d)
  DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
  [ -d "$prefix" ] || new_dirs+=(.)
  while IFS= read -r -d '' path; do
    path=${path#"$stage$prefix"/}
    if [ -d "$stage$prefix/$path" ]; then
      [ -d "$prefix/$path" ] || new_dirs+=("$path")
    else
      files+=("$path")
    fi
  done < <(find "$stage$prefix" -mindepth 1 -print0)
  rm -rf "$stage"
  files+=("$list_path")
  [ -d "$prefix/${list_path%/*}" ] || new_dirs+=("${list_path%/*}")
  local had_cache=yes had_mime=yes
  [ -e "$prefix/$desktop_cache" ] || had_cache=no
  [ -d "$prefix/share/mime" ] || had_mime=no

  cmake --install "$build" --prefix "$prefix"
  refresh_caches "$prefix"
  if [ $had_cache = no ] && [ -e "$prefix/$desktop_cache" ]; then files+=("$desktop_cache"); fi
  if [ $had_mime = no ] && [ -d "$prefix/share/mime" ]; then
    while IFS= read -r -d '' path; do
      path=${path#"$prefix"/}
      if [ -d "$prefix/$path" ]; then new_dirs+=("$path"); else files+=("$path"); fi
    done < <(find "$prefix/share/mime" -mindepth 1 -print0)
  fi

  # An earlier install's list still counts: what it made is this install's to remove too.
  mkdir -p "$prefix/${list_path%/*}"
  {
    if [ -f "$prefix/$list_path" ]; then cat "$prefix/$list_path"; fi
    if [ ${#new_dirs[@]} -gt 0 ]; then printf 'd %s\n' "${new_dirs[@]}"; fi
    printf 'f %s\n' "${files[@]}"
  } | LC_ALL=C sort -u >"$prefix/$list_path.new"
  mv "$prefix/$list_path.new" "$prefix/$list_path"
}

uninstall_tree() {
  local prefix=$1 line kind path
  if [ ! -f "$prefix/$list_path" ]; then
    echo "Nothing to remove: $prefix/$list_path, written by ./run install, is not there." >&2
    exit 1
  fi
  local -a files=() dirs=()
  while IFS= read -r line; do
    kind=${line%% *} path=${line#* }
    case "$kind" in
      f) files+=("$path") ;;
      d) dirs+=("$path") ;;
    esac
  done <"$prefix/$list_path"
  for path in "${files[@]}"; do
    rm -f "$prefix/$path"
  done
  refresh_caches "$prefix" existing
  # Deepest folders first; one that holds something else now stays.
  [ ${#dirs[@]} -gt 0 ] || return 0
  printf '%s\n' "${dirs[@]}" | awk '{ print ($0 == "." ? -1 : gsub("/", "/")) "\t" $0 }' |
    sort -rn | cut -f2- | while IFS= read -r path; do
      if [ "$path" = . ]; then path=$prefix; else path=$prefix/$path; fi
      rmdir "$path" 2>/dev/null || true
    done
}

case "${1:-}" in
  install) [ $# -eq 3 ] || { echo "usage: $0 install BUILD_DIR PREFIX" >&2; exit 2; }
           install_tree "$2" "$3" ;;
  uninstall) [ $# -eq 2 ] || { echo "usage: $0 uninstall PREFIX" >&2; exit 2; }
             uninstall_tree "$2" ;;
  *) echo "usage: $0 install BUILD_DIR PREFIX | uninstall PREFIX" >&2; exit 2 ;;
esac

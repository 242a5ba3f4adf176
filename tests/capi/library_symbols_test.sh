#!/bin/sh
# The shared library's dynamic symbols are the C interface's functions alone,
# its soname is versioned, and it needs no Qt library.
#   library_symbols_test.sh LIBRARY
lib=$1
status=0
exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sed 's/@.*//' | sort -u)
[ -n "$exported" ] || { echo "no symbols exported"; status=1; }
for name in $exported; do
  case $name in
    velmora_*) ;;
    *) echo "exported beyond the interface: $name"; status=1 ;;
  esac
done
for name in velmora_add velmora_open velmora_next velmora_latest velmora_close velmora_list \
            velmora_file_key velmora_check velmora_error_text; do
  echo "$exported" | grep -qx "$name" || { echo "not exported: $name"; status=1; }
done
objdump -p "$lib" | grep -q 'SONAME *libvelmora\.so\.1$' || { echo "soname is not libvelmora.so.1"; status=1; }
if ldd "$lib" | grep -i qt; then echo "links Qt"; status=1; fi
exit $status

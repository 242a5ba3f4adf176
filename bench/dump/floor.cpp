// The floor of a text dump of a store: reads a database file in large blocks
// and formats every 32-bit word as a decimal number, one line per record,
// onto the standard output stream. Nothing else: no time stamps, no keys in
// hexadecimal, no options, no checks.
//
// Usage: vlm_dump_bench_floor DATABASE_FILE COUNT
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "store/coding.h"
#include "store/store_format.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: vlm_dump_bench_floor DATABASE_FILE COUNT\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    const size_t words_per_record = vlm_record_words(atoi(argv[2]));
    const size_t record_size = words_per_record * VLM_WORD_SIZE;
    std::vector<unsigned char> in((1 << 20) / record_size * record_size + record_size);
    std::vector<char> out(1 << 16);
    size_t used = 0, held = 0, word = 0;
    for (;;) {
        const ssize_t n = read(fd, in.data() + held, in.size() - held);
        if (n <= 0)
            break;
        held += static_cast<size_t>(n);
        size_t i = 0;
        for (; i + VLM_WORD_SIZE <= held; i += VLM_WORD_SIZE) {
            if (used + 16 > out.size()) {
                fwrite(out.data(), 1, used, stdout);
                used = 0;
            }
            const int32_t value = static_cast<int32_t>(vlm_get_le32(in.data() + i));
            used = static_cast<size_t>(std::to_chars(out.data() + used, out.data() + out.size(), value).ptr - out.data());
            out[used++] = ++word % words_per_record == 0 ? '\n' : ',';
        }
        held -= i;
        for (size_t k = 0; k < held; ++k)
            in[k] = in[i + k];
    }
    fwrite(out.data(), 1, used, stdout);
    close(fd);
    return fflush(stdout) == 0 ? 0 : 1;
}

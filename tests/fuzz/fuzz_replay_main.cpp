// Runs the fuzz target without libFuzzer, for compilers that lack it: every
// seed, then a fixed number of inputs made from the seeds by the same kinds
// of mutation libFuzzer uses (flips, cuts, copies, random bytes). Bounded and
// repeatable, so it can run as an ordinary test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

// A seed file holds hex bytes separated by white space.
Bytes ReadHexSeed(const std::filesystem::path& file)
{
    std::ifstream in(file);
    Bytes bytes;
    std::string token;
    while (in >> token)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}

Bytes Mutate(Bytes input, std::mt19937& random)
{
    auto pick = [&random](std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound)(random); };
    const std::size_t edits = 1 + pick(7);
    for (std::size_t e = 0; e < edits; ++e) {
        switch (pick(5)) {
        case 0: // flip a bit
            if (!input.empty())
                input[pick(input.size() - 1)] ^= static_cast<std::uint8_t>(1u << pick(7));
            break;
        case 1: // set a byte
            if (!input.empty())
                input[pick(input.size() - 1)] = static_cast<std::uint8_t>(pick(255));
            break;
        case 2: // cut the tail
            input.resize(pick(input.size()));
            break;
        case 3: { // insert a random byte
            const std::size_t at = pick(input.size());
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(pick(255)));
            break;
        }
        case 4: { // repeat a stretch, to grow past the size cap now and then
            if (input.empty())
                break;
            const std::size_t from = pick(input.size() - 1);
            const std::size_t length = 1 + pick(input.size() - from - 1);
            const Bytes stretch(input.begin() + static_cast<std::ptrdiff_t>(from),
                input.begin() + static_cast<std::ptrdiff_t>(from + length));
            for (std::size_t times = 1 + pick(300); times > 0 && input.size() < 5000; --times)
                input.insert(input.end(), stretch.begin(), stretch.end());
            break;
        }
        default: { // random bytes
            Bytes noise(pick(64));
            for (std::uint8_t& b : noise)
                b = static_cast<std::uint8_t>(pick(255));
            input.insert(input.end(), noise.begin(), noise.end());
            break;
        }
        }
    }
    return input;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SEED_DIR RUNS\n", argv[0]);
        return 2;
    }
    std::vector<Bytes> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.path().extension() == ".hex")
            seeds.push_back(ReadHexSeed(entry.path()));
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[1]);
        return 2;
    }
    for (const Bytes& seed : seeds)
        LLVMFuzzerTestOneInput(seed.data(), seed.size());

    std::mt19937 random(20240601);
    const long runs = std::stol(argv[2]);
    for (long run = 0; run < runs; ++run) {
        const Bytes input = Mutate(seeds[static_cast<std::size_t>(run) % seeds.size()], random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds and %ld mutated inputs passed\n", seeds.size(), runs);
    return 0;
}

// Writes chime.wav, the sound of the opponent's action: 0.15 s of 16-bit
// mono PCM at 44.1 kHz, two soft tones a fifth apart (A5, then E6), each
// rising in 5 ms and fading away, so that neither starts or ends with a click.
// Plain C++: the same bytes on every run.
//
//   cmake --build build/dev --target tavik_make_chime
//   build/dev/src/platform/tavik_make_chime resources

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSamples = kRate * 15 / 100;  // 0.15 s
constexpr double kPi = 3.14159265358979323846;

void PutLittleEndian(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// One tone of the chime at sample i of its own, n samples long.
double Tone(double frequency, int i, int n) {
  const double t = static_cast<double>(i) / kRate;
  const int attack = kRate * 5 / 1000;
  const double rise = i < attack ? static_cast<double>(i) / attack : 1.0;
  const double fall = std::pow(1.0 - static_cast<double>(i) / n, 2.0);
  // A quieter octave above gives the tone a bell's brightness.
  const double wave = std::sin(2 * kPi * frequency * t) + 0.25 * std::sin(4 * kPi * frequency * t);
  return rise * fall * wave / 1.25;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const int first = kSamples * 2 / 5;  // A5 for 60 ms, E6 for the rest
  std::vector<std::int16_t> samples(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double v = i < first ? Tone(880.0, i, first) : Tone(1318.51, i - first, kSamples - first);
    samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v * 0.35 * 32767));
  }

  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<unsigned char> file;
  for (char c : std::string("RIFF")) file.push_back(static_cast<unsigned char>(c));
  PutLittleEndian(file, 36 + dataBytes, 4);
  for (char c : std::string("WAVEfmt ")) file.push_back(static_cast<unsigned char>(c));
  PutLittleEndian(file, 16, 4);         // the format chunk's size
  PutLittleEndian(file, 1, 2);          // PCM
  PutLittleEndian(file, 1, 2);          // mono
  PutLittleEndian(file, kRate, 4);      // samples per second
  PutLittleEndian(file, kRate * 2, 4);  // bytes per second
  PutLittleEndian(file, 2, 2);          // bytes per sample frame
  PutLittleEndian(file, 16, 2);         // bits per sample
  for (char c : std::string("data")) file.push_back(static_cast<unsigned char>(c));
  PutLittleEndian(file, dataBytes, 4);
  for (const std::int16_t s : samples) PutLittleEndian(file, static_cast<std::uint16_t>(s), 2);

  const std::string path = dir + "/chime.wav";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}

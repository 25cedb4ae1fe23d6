// Prints the average colour "R G B" of a box of a picture: the box of
// WIDTHxHEIGHT centred at the fractions FX, FY of the picture's size.
//   pixel_probe IMAGE FX FY WIDTH HEIGHT
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: pixel_probe IMAGE FX FY WIDTH HEIGHT\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "pixel_probe: cannot read %s\n", argv[1]);
        return 1;
    }
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const int left = static_cast<int>(std::atof(argv[2]) * image.width()) - width / 2;
    const int top = static_cast<int>(std::atof(argv[3]) * image.height()) - height / 2;
    long sum[3] = {0, 0, 0};
    long count = 0;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            if (!image.valid(x, y)) {
                continue;
            }
            const QColor colour = image.pixelColor(x, y);
            sum[0] += colour.red();
            sum[1] += colour.green();
            sum[2] += colour.blue();
            ++count;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "pixel_probe: the box lies outside the picture\n");
        return 1;
    }
    std::printf("%ld %ld %ld\n", sum[0] / count, sum[1] / count, sum[2] / count);
    return 0;
}

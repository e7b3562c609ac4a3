/*
 * Builds small media files by running ffmpeg on synthetic sources. The clip makers share one path:
 * work out the file's path, return it if the file exists, otherwise assemble arguments and pass
 * them to runFfmpeg, whose result they hand on. An empty string therefore travels unchanged from a
 * failed run to the test. The order of arguments matters throughout: options before an -i belong
 * to that input, those after the last input to the output file, which comes last.
 */
#include "testmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Runs ffmpeg with the arguments that end in path; the path, or empty on failure.
QString runFfmpeg(const QStringList &args, const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // A missing ffmpeg also ends here, since waitForFinished returns false for a process that did
    // not start. After two minutes the run counts as failed, and the QProcess destructor kills
    // what is still running.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0)
        return QString();
    return path;
}

} // namespace

QString makeClip(const QString &directory, const QString &fileName, int seconds, QSize size,
                 bool withAudio)
{
    const QString path = QDir(directory).filePath(fileName);
    // The path alone decides reuse: seconds, size and withAudio are not compared, so a clip with
    // other properties needs another file name in the same directory.
    if (QFileInfo::exists(path))
        return path;
    // For 5 seconds at 320x240 the source becomes "testsrc2=size=320x240:rate=25:duration=5". At
    // 25 frames a second, the -g 25 further down allows at most one second between key frames.
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3")
                         .arg(size.width()).arg(size.height()).arg(seconds)};
    // The tone is a second input, so it has to be added before the first output option.
    if (withAudio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds);
    // Frequent key frames keep seeks and preview frames quick and exact.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast") << QStringLiteral("-g") << QStringLiteral("25")
         << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    // The encoded sound need not end exactly with the picture; -shortest ends the file with the
    // shorter stream.
    if (withAudio)
        args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest");
    args << path;
    return runFfmpeg(args, path);
}

QString makeTwoTrackClip(const QString &directory, const QString &fileName, int seconds)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    const QString length = QString::number(seconds);
    // Input 0 is the picture, 1 the 440 Hz tone and 2 the 880 Hz tone, so a test can tell the
    // tracks apart by pitch. The -map options are needed because ffmpeg by default picks only one
    // audio stream. In options such as -ac:a:1, the number counts the output's audio tracks from
    // 0, in the order of the maps.
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=160x120:rate=25:duration=") + length,
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=") + length,
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=880:duration=") + length,
                      QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                      QStringLiteral("-map"), QStringLiteral("2:a"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-g"), QStringLiteral("25"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                      QStringLiteral("aac"), QStringLiteral("-ac:a:0"), QStringLiteral("2"),
                      QStringLiteral("-ac:a:1"), QStringLiteral("1"),
                      QStringLiteral("-metadata:s:a:0"), QStringLiteral("language=eng"),
                      QStringLiteral("-metadata:s:a:1"), QStringLiteral("language=fra"),
                      QStringLiteral("-metadata:s:a:1"), QStringLiteral("title=Commentaire"), path},
                     path);
}

QString makeAudioClip(const QString &directory, const QString &fileName, int seconds)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    // With a single input and a single stream, ffmpeg's default choice is enough and no -map is
    // needed.
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=330:duration=%1").arg(seconds), QStringLiteral("-c:a"),
                      QStringLiteral("aac"), path},
                     path);
}

QString makeSurroundClip(const QString &directory, const QString &fileName, int seconds)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    // The one tone is mapped twice, giving two tracks of the same sound. Codec and channel count
    // are then set for each track: 6 channels for 5.1 and 8 for 7.1.
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-map"),
                      QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("0:a"), QStringLiteral("-c:a:0"),
                      QStringLiteral("ac3"), QStringLiteral("-ac:a:0"), QStringLiteral("6"), QStringLiteral("-c:a:1"),
                      QStringLiteral("aac"), QStringLiteral("-ac:a:1"), QStringLiteral("8"), path},
                     path);
}

QString makeTurnedClip(const QString &directory, const QString &fileName, int degrees)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    // The clip is made in two steps: an upright picture is encoded here first, then copied into
    // path with the rotation added. The separate name keeps a half-finished result from being
    // taken for the cached clip.
    const QString flat = QDir(directory).filePath(QStringLiteral("flat-") + fileName);
    // The picture is 180 rows high, and the box starts at row 90 and is 90 high, so it covers
    // exactly the lower half.
    if (runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=white:size=320x180:rate=25:duration=3,"
                                  "drawbox=x=0:y=90:w=320:h=90:color=black:t=fill"),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                   QStringLiteral("yuv420p"), flat},
                  flat)
            .isEmpty())
        return QString();
    // The display matrix is an input option from ffmpeg 6 on; older ones
    // write it from the rotate tag (which counts the other way round).
    QString made = runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                              QStringLiteral("-display_rotation"), QString::number(-degrees), QStringLiteral("-i"),
                              flat, QStringLiteral("-c"), QStringLiteral("copy"), path},
                             path);
    // Reached when the first command fails, as it does where ffmpeg does not know
    // -display_rotation. For 90 degrees the first command passes -90 and this one the tag
    // rotate=90. Both copy the stream, so the stored frames stay 320x180 and only the request to
    // turn them differs.
    if (made.isEmpty())
        made = runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                          flat, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                          QStringLiteral("rotate=%1").arg(degrees), path},
                         path);
    // The intermediate file goes whether or not either command succeeded.
    QFile::remove(flat);
    return made;
}

QString ffmpegFirstFrame(const QString &clip)
{
    // The suffix is appended, so "a.mp4" gives "a.mp4.png". There is no check for an existing
    // file: each call extracts the frame again and -y overwrites the old picture.
    const QString png = clip + QStringLiteral(".png");
    return runFfmpeg({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), clip,
                      QStringLiteral("-frames:v"), QStringLiteral("1"), png},
                     png);
}

QString makeBlackClip(const QString &directory, const QString &fileName, int seconds, const QString &subtitleFile,
                      const QString &codec)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=black:size=320x240:rate=25:duration=%1").arg(seconds)};
    // The subtitle file becomes input 1, and ffmpeg's default choice takes one picture and one
    // subtitle stream without a -map. codec goes to -c:s as given, so a caller that passes
    // subtitleFile must pass codec too.
    if (!subtitleFile.isEmpty())
        args << QStringLiteral("-i") << subtitleFile << QStringLiteral("-c:s") << codec
             << QStringLiteral("-metadata:s:s:0") << QStringLiteral("language=eng")
             << QStringLiteral("-metadata:s:s:0") << QStringLiteral("title=Dialogue");
    // WebM carries VP8, VP9 or AV1 only.
    if (fileName.endsWith(QLatin1String(".webm")))
        args << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-deadline")
             << QStringLiteral("realtime") << QStringLiteral("-cpu-used") << QStringLiteral("8");
    else
        args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
             << QStringLiteral("ultrafast");
    // These options apply to either video encoder, so they follow the branch; path stays last as
    // the output.
    args << QStringLiteral("-g") << QStringLiteral("25") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << path;
    return runFfmpeg(args, path);
}

QString makeToneClip(const QString &directory, const QString &fileName, const QList<int> &frequencies,
                     int secondsEach)
{
    const QString path = QDir(directory).filePath(fileName);
    if (QFileInfo::exists(path))
        return path;
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    // Adds one input for each frequency, in list order, which is the order in which they will
    // sound.
    for (int frequency : frequencies)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(secondsEach);
    // concat joins the inputs end to end, with no picture and one audio stream (v=0:a=1).
    // Frequencies 440 and 880 with secondsEach 2 give two inputs, n=2 and a tone of four seconds
    // that changes after two.
    args << QStringLiteral("-filter_complex") << QStringLiteral("concat=n=%1:v=0:a=1").arg(frequencies.size())
         << QStringLiteral("-c:a") << QStringLiteral("aac") << path;
    return runFfmpeg(args, path);
}

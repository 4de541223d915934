package com.kelvora.raidctl.monitor;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.OpenOption;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.FileAttribute;
import java.nio.file.attribute.PosixFilePermission;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.SecureRandom;
import java.util.Set;

/**
 * Files of the monitor's own that others must not change or slip a link
 * into: made with fixed modes (files 0600, folders 0700) and O_EXCL, opened
 * without following a link, read only when owned by the user the monitor
 * runs as and not writable by others, replaced in one step through a
 * temporary file beside them. Also writes the metrics' text file, which
 * others may read (0644).
 */
final class PrivateFiles {
    static final Set<PosixFilePermission> FILE_MODE = PosixFilePermissions.fromString("rw-------");
    static final Set<PosixFilePermission> READABLE_MODE = PosixFilePermissions.fromString("rw-r--r--");
    static final Set<PosixFilePermission> FOLDER_MODE = PosixFilePermissions.fromString("rwx------");
    private static final SecureRandom RANDOM = new SecureRandom();

    private PrivateFiles() {
    }

    private static boolean posix(Path path) {
        return path.getFileSystem().supportedFileAttributeViews().contains("unix");
    }

    /** The user id the process runs as, or -1 where the system has none. */
    static int ownUid() {
        try {
            return (Integer) Files.getAttribute(Path.of("/proc/self"), "unix:uid");
        } catch (IOException | UnsupportedOperationException | IllegalArgumentException noProc) {
            return -1;
        }
    }

    /**
     * Reads a file of the monitor's own.
     *
     * @param path the file
     * @return its bytes, or null when there is no such file
     * @throws IOException when it is a link or no regular file, belongs to another user, may be written by
     *         others, or cannot be read (the message says which)
     */
    static byte[] read(Path path) throws IOException {
        try (FileChannel channel = FileChannel.open(path, StandardOpenOption.READ, LinkOption.NOFOLLOW_LINKS)) {
            checkOwned(path, false);
            ByteBuffer buffer = ByteBuffer.allocate((int) Math.min(channel.size() + 1, 16 << 20));
            while (buffer.hasRemaining() && channel.read(buffer) >= 0) {
                // read to the end, or 16 MiB
            }
            if (!buffer.hasRemaining()) {
                throw new IOException(path + ": larger than 16 MiB: not a state file of the monitor");
            }
            byte[] bytes = new byte[buffer.position()];
            buffer.flip().get(bytes);
            return bytes;
        } catch (NoSuchFileException none) {
            return null;
        } catch (IOException e) {
            if (Files.isSymbolicLink(path)) {
                throw new IOException(path + ": is a symbolic link; the monitor reads only a file of its own", e);
            }
            throw e;
        }
    }

    /** Checks owner, type and mode of a file or folder (lstat, so a link is seen as one). */
    static void checkOwned(Path path, boolean folder) throws IOException {
        if (!posix(path)) {
            return;
        }
        var attributes = Files.readAttributes(path, "unix:uid,mode,isRegularFile,isDirectory,isSymbolicLink",
                LinkOption.NOFOLLOW_LINKS);
        if ((Boolean) attributes.get("isSymbolicLink")) {
            throw new IOException(path + ": is a symbolic link; the monitor uses only files of its own");
        }
        if (folder ? !(Boolean) attributes.get("isDirectory") : !(Boolean) attributes.get("isRegularFile")) {
            throw new IOException(path + ": is not a " + (folder ? "folder" : "regular file"));
        }
        int uid = (Integer) attributes.get("uid");
        int mode = (Integer) attributes.get("mode");
        int own = ownUid();
        if (folder) {
            // A folder others may write into is fine only when they cannot remove or rename what is not
            // theirs (the sticky bit, as /tmp has): the files in it are made with O_EXCL.
            if ((mode & 0022) != 0 && (mode & 01000) == 0) {
                throw new IOException(path + ": others may write into this folder (mode "
                        + String.format("%04o", mode & 07777) + "); keep the monitor's files in a folder of its own");
            }
            if (own >= 0 && uid != own && uid != 0) {
                throw new IOException(path + ": belongs to user " + uid + ", not to the monitor's user " + own);
            }
        } else {
            if (own >= 0 && uid != own) {
                throw new IOException(path + ": belongs to user " + uid + ", not to the monitor's user " + own
                        + "; the monitor reads only a file of its own");
            }
            if ((mode & 0022) != 0) {
                throw new IOException(path + ": others may write it (mode " + String.format("%04o", mode & 07777)
                        + "); the monitor reads only a file that only its user may change");
            }
        }
    }

    /**
     * Makes the folder of a file when it is missing (mode 0700) and checks it.
     *
     * @param folder the folder
     * @throws IOException when it cannot be made or is not safe to use
     */
    static void folder(Path folder) throws IOException {
        if (!Files.isDirectory(folder, LinkOption.NOFOLLOW_LINKS)) {
            if (posix(folder)) {
                Files.createDirectories(folder, PosixFilePermissions.asFileAttribute(FOLDER_MODE));
            } else {
                Files.createDirectories(folder);
            }
        }
        checkOwned(folder, true);
    }

    /**
     * Replaces a file in one step: the bytes go to a new temporary file beside
     * it (O_EXCL, no link followed, the given mode), are synced, and the
     * temporary file is renamed over it. A reader sees the old file or the
     * new one, never a part.
     *
     * @param path the file
     * @param bytes what it holds
     * @param mode its permissions
     * @throws IOException when it cannot be written; the old file then stays as it was
     */
    static void replace(Path path, byte[] bytes, Set<PosixFilePermission> mode) throws IOException {
        Path absolute = path.toAbsolutePath();
        Path folder = absolute.getParent();
        Path temporary = null;
        FileChannel channel = null;
        Set<OpenOption> options = Set.of(StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE,
                LinkOption.NOFOLLOW_LINKS);
        for (int attempt = 0; channel == null; attempt++) {
            temporary = folder.resolve("." + absolute.getFileName() + ".tmp" + Long.toUnsignedString(RANDOM.nextLong(), 36));
            try {
                channel = posix(folder)
                        ? FileChannel.open(temporary, options, new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(mode)})
                        : FileChannel.open(temporary, options);
            } catch (FileAlreadyExistsException taken) {
                if (attempt > 10) {
                    throw taken;
                }
            }
        }
        try {
            try (FileChannel c = channel) {
                if (posix(folder)) {
                    // the umask may have taken bits away from the mode asked for
                    Files.setPosixFilePermissions(temporary, mode);
                }
                ByteBuffer buffer = ByteBuffer.wrap(bytes);
                while (buffer.hasRemaining()) {
                    c.write(buffer);
                }
                c.force(true);
            }
            Files.move(temporary, absolute, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
        } catch (IOException | RuntimeException failed) {
            Files.deleteIfExists(temporary);
            throw failed;
        }
    }

    /**
     * Takes the lock that keeps two monitors off one state file:
     * {@code PATH.lock}, made 0600 without following a link, locked for
     * as long as the process holds it.
     *
     * @param path the state file
     * @return the lock, or null when another process holds it
     * @throws IOException when the lock file cannot be made or opened
     */
    static FileLock lock(Path path) throws IOException {
        Path lockFile = Path.of(path + ".lock");
        Set<OpenOption> options = Set.of(StandardOpenOption.CREATE, StandardOpenOption.WRITE, LinkOption.NOFOLLOW_LINKS);
        FileChannel channel = posix(lockFile)
                ? FileChannel.open(lockFile, options, new FileAttribute<?>[] {PosixFilePermissions.asFileAttribute(FILE_MODE)})
                : FileChannel.open(lockFile, options);
        try {
            checkOwned(lockFile, false);
            FileLock lock = channel.tryLock();
            if (lock == null) {
                channel.close();
            }
            return lock;
        } catch (IOException | RuntimeException e) {
            channel.close();
            throw e;
        }
    }

}


# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Selamat datang di wizard penginstalan
theme = Tema:
theme-auto = 🔄 Deteksi otomatis
theme-light = ☀ Terang
theme-dark = 🌙 Gelap
quick-install = Instal Cepat
customize = Kustomisasi...
quick-install-prompt = Gunakan instal cepat dengan pengaturan default?
read-license-button = Baca Lisensi
read-license-prompt = (atau 'l' untuk membaca teks lisensi lengkap):
license-header = Lisensi
press-enter-to-return = Tekan Enter untuk kembali...
press-enter-to-continue = Tekan Enter untuk melanjutkan...
pager-continue = -- Selanjutnya -- (Enter untuk melanjutkan, q untuk menutup):
intro-invalid-input = Masukkan 'y' atau 'n', atau 'l' untuk lisensi.
prompt-invalid-yes-or-no = Masukkan 'y' atau 'n'.
prompt-enter-choice = Masukkan pilihan [1-{ $choice }, default={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Opsi Penginstalan
install-dir = Folder penginstalan:
storage-dir = Folder penyimpanan:
add-to-start-menu = Tambahkan ke menu Mulai:
add-to-dock = Tambahkan ke Dock:
add-desktop-shortcut = Tambahkan pintasan ke desktop:
add-to-path = Tambahkan ke PATH:
language = Bahasa 🌏︎:
storage-dir-note = Catatan: Folder penyimpanan akan digunakan untuk database, log, dan data pengguna. Pastikan ruang disk yang tersedia mencukupi.
browse = Telusuri...
options-configured = Opsi berhasil dikonfigurasi.
parent-directory-not-exists = Peringatan: Folder induk '{ $path }' tidak ada.
create-dir-during-installation = Buat folder ini selama penginstalan?
enter-number-range = Masukkan angka antara 1 dan { $max }.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Pilih Folder
file-picker-select-folder = Pilih Folder
file-picker-select-file = Pilih File
file-picker-save-file = Simpan File
file-picker-back = Kembali (Alt+B)
file-picker-forward = Maju (Alt+F)
file-picker-up = Naik (Alt+U)
file-picker-refresh = Muat ulang (Alt+R)
file-picker-new-folder = Folder Baru (Alt+N)
file-picker-create = Buat (Alt+E)
file-picker-cancel-new-folder = Batal (Alt+A)
file-picker-more-menu = Opsi Lainnya
file-picker-show-hidden = Tampilkan File Tersembunyi (Alt+H)
file-picker-path = Jalur:
file-picker-file-name = Nama file:
file-picker-places = Lokasi
file-picker-home = Beranda
file-picker-desktop = Desktop
file-picker-documents = Dokumen
file-picker-downloads = Unduhan
file-picker-this-pc = PC Ini
file-picker-empty = (kosong)
file-picker-invalid-path = Jalur tidak valid: { $path }
file-picker-folder-exists = '{ $name }' sudah ada
file-picker-create-folder-failed = Gagal membuat folder: { $error }
file-picker-folder-name-empty = Nama folder tidak boleh kosong
file-picker-ok = OK

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Pilih Komponen
components-instruction = Pilih komponen yang akan diinstal:
complete = Lengkap
complete-tooltip = Pilih semua komponen opsional untuk penginstalan lengkap
minimal = Minimal
minimal-tooltip = Pilih hanya komponen yang diperlukan untuk penginstalan minimal
selected-size = Dipilih: { $selected } (dari total { $total })
storage-space-note = Ukuran file ini menunjukkan ruang penyimpanan yang dibutuhkan aplikasi itu sendiri. Dokumen Anda akan memerlukan ruang tambahan; jika Anda tidak yakin berapa yang dibutuhkan, sebaiknya sediakan setidaknya 20 GB ruang kosong.
required = (wajib)
toggle-prompt = Masukkan nomor komponen untuk memilih atau membatalkan pilihannya:
option-toggle = Ubah pilihan
option-continue = Lanjutkan

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Menginstal...
overall-progress = Kemajuan keseluruhan: { $completed }/{ $total } file
current-file = File saat ini: { $path }
chunk-progress = Bagian { $current }/{ $total }
installation-log = Log penginstalan:
starting-installation = Memulai penginstalan...
downloading-file = Mengunduh: { $path } ({ $chunks } bagian)
downloading-chunk = Mengunduh bagian { $current }/{ $total }...
using-cached-chunk = Menggunakan bagian { $current }/{ $total } dari cache
file-installed = Terinstal: { $path } ({ $size } byte)
retry-error = Percobaan ulang { $attempt }/{ $max }: { $message }
error = Kesalahan: { $message }
retry = Coba Lagi
cancel = Batal
installation-complete-count = Penginstalan selesai: { $count } file terinstal.

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Penginstalan Selesai!
install-success = { $app } berhasil diinstal.
quick-install-success = { $app } kini berhasil diinstal.
launch-after-install = Jalankan { $app } setelah menutup
finish = Selesai
summary = Ringkasan:
start-menu-shortcut = Pintasan menu Mulai: { $value }
dock-shortcut = Pintasan Dock: { $value }
desktop-shortcut = Pintasan desktop: { $value }
added-to-path = Ditambahkan ke PATH: { $value }
yes = Ya
no = Tidak
launch-now-prompt = Jalankan { $app } sekarang?
launching = Menjalankan { $app }...
thank-you = Terima kasih telah menginstal { $app }!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Perbaiki Penginstalan
repair-description = Proses ini akan memverifikasi dan memperbaiki penginstalan Anda. File yang hilang atau rusak akan diunduh ulang.
current-installation = Penginstalan saat ini:
location = Lokasi: { $path }
start-repair = Mulai Perbaikan
starting-repair = Memulai perbaikan...
continue-repair-prompt = Lanjutkan perbaikan?
repair-cancelled = Perbaikan dibatalkan.
repair-complete = Perbaikan selesai!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = Hapus Instalan { $app }
uninstall-warning = Peringatan: Proses ini akan menghapus aplikasi dari sistem Anda.
will-be-removed = Berikut ini akan dihapus:
application-files = File aplikasi: { $path }
desktop-shortcuts = Pintasan (menu Mulai/Dock dan desktop)
path-modifications = Perubahan PATH
data-not-removed = Catatan: File data Anda TIDAK akan dihapus.
data-location = Lokasi data: { $path }
uninstall = Hapus Instalan
starting-uninstall = Memulai penghapusan instalan...
confirm-uninstall-prompt = Yakin ingin menghapus instalan?
uninstall-cancelled = Penghapusan instalan dibatalkan.
removing-files = Menghapus file...
uninstall-complete = Instalan { $app } telah dihapus.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Kembali
next = Berikutnya →
install = Instal →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Wizard ini akan memandu Anda melalui proses penginstalan. Anda dapat menyesuaikan opsi penginstalan atau menggunakan nilai default.
unattended-mode = Berjalan dalam mode tanpa pengawasan; nilai default digunakan.
yes-no-help = Ketik y atau n; Enter memilih nilai default.
number-choice-help = Ketik nomor opsi; Enter memilih nilai default.
what-to-do = Apa yang ingin Anda lakukan?
parent-dir-warning = Peringatan: Folder induk dari '{ $path }' tidak ada.
create-dir-prompt = Buat '{ $path }' selama penginstalan?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = Penginstal { $app }
window-repair = { $app } – Perbaikan
window-uninstall = { $app } – Hapus Instalan


# ─── Application ──────────────────────────────────────────────────────────────
# app-name = Selvane

# ─── Intro Screen ─────────────────────────────────────────────────────────────
welcome-message = Yükleme sihirbazına hoş geldiniz
theme = Tema:
theme-auto = 🔄 Otomatik algıla
theme-light = ☀ Açık
theme-dark = 🌙 Koyu
quick-install = Hızlı Yükleme
customize = Özelleştir...
quick-install-prompt = Varsayılan ayarlarla hızlı yükleme kullanılsın mı?
read-license-button = Lisansı Oku
read-license-prompt = (veya lisans metninin tamamını okumak için “l”):
license-header = Lisans
press-enter-to-return = Geri dönmek için Enter tuşuna basın...
press-enter-to-continue = Devam etmek için Enter tuşuna basın...
pager-continue = -- Devamı -- (devam etmek için Enter, kapatmak için q):
intro-invalid-input = Lütfen “y” veya “n” girin ya da lisans için “l” girin.
prompt-invalid-yes-or-no = Lütfen “y” veya “n” girin.
prompt-enter-choice = Seçiminizi girin [1-{ $choice }, varsayılan={ $default }]:

# ─── Options Screen ───────────────────────────────────────────────────────────
options-title = Yükleme Seçenekleri
install-dir = Yükleme klasörü:
storage-dir = Depolama klasörü:
add-to-start-menu = Başlat menüsüne ekle:
add-to-dock = Dock’a ekle:
add-desktop-shortcut = Masaüstüne kısayol ekle:
add-to-path = PATH’e ekle:
language = Dil 🌏︎:
storage-dir-note = Not: Depolama klasörü veritabanları, günlükler ve kullanıcı verileri için kullanılacaktır. Yeterli disk alanı olduğundan emin olun.
browse = Gözat...
options-configured = Seçenekler başarıyla yapılandırıldı.
parent-directory-not-exists = Uyarı: Üst klasör “{ $path }” mevcut değil.
create-dir-during-installation = Yükleme sırasında oluşturulsun mu?
enter-number-range = Lütfen 1 ile { $max } arasında bir sayı girin.

# ─── File Picker ──────────────────────────────────────────────────────────────
file-picker-title = Klasör Seçin
file-picker-select-folder = Klasör Seç
file-picker-select-file = Dosya Seç
file-picker-save-file = Dosyayı Kaydet
file-picker-back = Geri (Alt+B)
file-picker-forward = İleri (Alt+F)
file-picker-up = Yukarı (Alt+U)
file-picker-refresh = Yenile (Alt+R)
file-picker-new-folder = Yeni Klasör (Alt+N)
file-picker-create = Oluştur (Alt+E)
file-picker-cancel-new-folder = İptal (Alt+A)
file-picker-more-menu = Diğer Seçenekler
file-picker-show-hidden = Gizli Dosyaları Göster (Alt+H)
file-picker-path = Yol:
file-picker-file-name = Dosya adı:
file-picker-places = Konumlar
file-picker-home = Ana klasör
file-picker-desktop = Masaüstü
file-picker-documents = Belgeler
file-picker-downloads = İndirilenler
file-picker-this-pc = Bu bilgisayar
file-picker-empty = (boş)
file-picker-invalid-path = Geçersiz yol: { $path }
file-picker-folder-exists = “{ $name }” zaten var
file-picker-create-folder-failed = Klasör oluşturulamadı: { $error }
file-picker-folder-name-empty = Klasör adı boş olamaz
file-picker-ok = Tamam

# ─── Components Screen ────────────────────────────────────────────────────────
components-title = Bileşenleri Seçin
components-instruction = Yüklenecek bileşenleri seçin:
complete = Tam
complete-tooltip = Tam yükleme için tüm isteğe bağlı bileşenleri seçer
minimal = En Az
minimal-tooltip = En az yükleme için yalnızca gerekli bileşenleri seçer
selected-size = Seçilen: { $selected } (toplam { $total })
storage-space-note = Bu dosya boyutları, uygulamanın kendisi için gereken depolama alanını gösterir. Kendi belgeleriniz ek alan kaplayacaktır; ne kadar alana ihtiyacınız olacağından emin değilseniz en az 20 GB boş alan bulundurmanızı öneririz.
required = (gerekli)
toggle-prompt = Seçimini değiştirmek istediğiniz bileşenin numarasını girin:
option-toggle = Seçimi değiştir
option-continue = Devam

# ─── Progress Screen ──────────────────────────────────────────────────────────
progress-title = Yükleniyor...
overall-progress = Genel ilerleme: { $completed }/{ $total } dosya
current-file = Geçerli dosya: { $path }
chunk-progress = Parça { $current }/{ $total }
installation-log = Yükleme günlüğü:
starting-installation = Yükleme başlatılıyor...
downloading-file = İndiriliyor: { $path } ({ $chunks } parça)
downloading-chunk = Parça { $current }/{ $total } indiriliyor...
using-cached-chunk = Önbellekteki parça { $current }/{ $total } kullanılıyor
file-installed = Yüklendi: { $path } ({ $size } bayt)
retry-error = Yeniden deneme { $attempt }/{ $max }: { $message }
error = Hata: { $message }
retry = Yeniden Dene
cancel = İptal
installation-complete-count = Yükleme tamamlandı: { $count } dosya yüklendi.

# ─── Complete Screen ──────────────────────────────────────────────────────────
complete-title = Yükleme Tamamlandı!
install-success = { $app } başarıyla yüklendi.
quick-install-success = { $app } yüklemesi başarıyla tamamlandı.
launch-after-install = Kapattıktan sonra { $app } uygulamasını başlat
finish = Son
summary = Özet:
start-menu-shortcut = Başlat menüsü kısayolu: { $value }
dock-shortcut = Dock kısayolu: { $value }
desktop-shortcut = Masaüstü kısayolu: { $value }
added-to-path = PATH’e eklendi: { $value }
yes = Evet
no = Hayır
launch-now-prompt = { $app } şimdi başlatılsın mı?
launching = { $app } başlatılıyor...
thank-you = { $app } uygulamasını yüklediğiniz için teşekkür ederiz!

# ─── Repair Screen ────────────────────────────────────────────────────────────
repair-title = Yüklemeyi Onar
repair-description = Bu işlem yüklemenizi doğrulayıp onaracaktır. Eksik veya bozuk dosyalar yeniden indirilecektir.
current-installation = Geçerli yükleme:
location = Konum: { $path }
start-repair = Onarımı Başlat
starting-repair = Onarım başlatılıyor...
continue-repair-prompt = Onarıma devam edilsin mi?
repair-cancelled = Onarım iptal edildi.
repair-complete = Onarım tamamlandı!

# ─── Uninstall Screen ─────────────────────────────────────────────────────────
uninstall-title = { $app } uygulamasını kaldır
uninstall-warning = Uyarı: Bu işlem uygulamayı sisteminizden kaldıracaktır.
will-be-removed = Şunlar kaldırılacak:
application-files = Uygulama dosyaları: { $path }
desktop-shortcuts = Kısayollar (Başlat menüsü/Dock ve masaüstü)
path-modifications = PATH değişiklikleri
data-not-removed = Not: Veri dosyalarınız KALDIRILMAYACAKTIR.
data-location = Veri konumu: { $path }
uninstall = Kaldır
starting-uninstall = Kaldırma işlemi başlatılıyor...
confirm-uninstall-prompt = Kaldırmak istediğinizden emin misiniz?
uninstall-cancelled = Kaldırma işlemi iptal edildi.
removing-files = Dosyalar kaldırılıyor...
uninstall-complete = { $app } kaldırıldı.

# ─── Navigation ───────────────────────────────────────────────────────────────
back = ← Geri
next = İleri →
install = Yükle →

# ─── TUI-specific ─────────────────────────────────────────────────────────────
tui-intro-guidance = Bu sihirbaz, yükleme işleminde size yol gösterecektir. Yükleme seçeneklerini özelleştirebilir veya varsayılanları kullanabilirsiniz.
unattended-mode = Gözetimsiz modda çalışılıyor; varsayılan değerler kullanılıyor.
yes-no-help = y veya n yazın; Enter varsayılanı seçer.
number-choice-help = Bir seçeneğin numarasını yazın; Enter varsayılanı seçer.
what-to-do = Ne yapmak istiyorsunuz?
parent-dir-warning = Uyarı: “{ $path }” yolunun üst klasörü mevcut değil.
create-dir-prompt = “{ $path }” yükleme sırasında oluşturulsun mu?

# ─── Window Titles ────────────────────────────────────────────────────────────
window-installer = { $app } Yükleyicisi
window-repair = { $app } – Onarım
window-uninstall = { $app } – Kaldırma

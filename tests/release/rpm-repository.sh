#!/bin/bash
# SPDX-FileCopyrightText: 2026 the hello-world authors
# SPDX-License-Identifier: MIT
# Checks a signed release's RPM repository in OUTDIR, as a user reaches it:
#
#     tests/release/rpm-repository.sh OUTDIR
#
# Served over HTTP from localhost, and added by dnf and by zypper with the
# INSTALL.md's lines as they stand, each in a root of its own:
# - each installs the native RPM from it, runs it and removes it, and
#   upgrades an older hello-world (0.1) to the release's;
# - each refuses a copy whose repomd.xml was changed, and dnf one whose
#   RPM was;
# - each refuses a mirror that re-signs the metadata with a key of its own,
#   serves that key as repomd.xml.key and offers a package signed with it,
#   for a new user and for one who installed from the real repository (who
#   keeps the release's program);
# - dnf and zypper install the native RPM as a file, as INSTALL.md's table
#   does, and zypper refuses it with a byte changed.
set -euo pipefail
# shellcheck source=tests/release/lib.sh
. "$(dirname "$0")/lib.sh"
readme=$tests/../INSTALL.md
native_rpm=$(find "$out" -maxdepth 1 -name "hello-world-*-1.$(uname -m).rpm" -printf '%f\n')
if [ ! -f "$out/SHA256SUMS.asc" ] || [ -z "$native_rpm" ]; then
    echo "::: no signed RPM for this machine: the RPM repository is not checked"
    exit 0
fi
echo "::: the RPM repository, as INSTALL.md adds it"

# rpm_package DIR VERSION LINE [KEYHOME]: a hello-world VERSION in DIR,
# whose program prints LINE, signed with KEYHOME's key if given; its path
# in $package.
rpm_package() {
    mkdir -p "$1"
    cat >"$1/package.spec" <<END
Name: hello-world
Version: $2
Release: 1
Summary: Another hello-world
License: MIT
AutoReqProv: no
%description
Another hello-world, for the checks.
%install
mkdir -p %{buildroot}/usr/bin
printf '#!/bin/sh\\necho "$3"\\n' >%{buildroot}/usr/bin/hello-world
chmod 0755 %{buildroot}/usr/bin/hello-world
%files
/usr/bin/hello-world
END
    rpmbuild -bb --target "$(uname -m)" --define "_topdir $1" "$1/package.spec" \
        >"$1/rpmbuild.log" 2>&1 || { cat "$1/rpmbuild.log" >&2 && exit 1; }
    package=$1/RPMS/$(uname -m)/hello-world-$2-1.$(uname -m).rpm
    if [ $# -eq 4 ]; then
        GNUPGHOME=$4 rpmsign --addsign --define "__gpg $(command -v gpg)" \
            --define "_gpg_name mirror@hello-world.example" "$package" >/dev/null
    fi
}
# An older hello-world, to upgrade from: version 0.1, unsigned, installed
# as a file.
rpm_package "$work/old-rpm" 0.1 0.1
old_rpm=$package

# The served folder: the release's repository, a copy whose repomd.xml was
# changed, one whose RPM was, and a mirror's own. /current is what the
# INSTALL.md's user has added, moved from one to another.
served_dir=$work/served
mkdir -p "$served_dir"
tar -xf "$out"/hello-world-*-rpm.tar -C "$served_dir"
cp -a "$served_dir/rpm" "$served_dir/changed"
sed -i 's|<revision>|<revision>1|' "$served_dir/changed/repodata/repomd.xml"
cp -a "$served_dir/rpm" "$served_dir/rpm-changed"
change_byte "$served_dir/rpm-changed/$native_rpm"
# The mirror: a key of its own, a 9.9 signed with it, and the release's
# metadata remade and signed with it, the key beside it where zypper looks.
mirror_key=$work/mirror-key
mkdir -m 700 "$mirror_key"
gpg --homedir "$mirror_key" --batch --quiet --passphrase '' --quick-gen-key \
    'a mirror <mirror@hello-world.example>' rsa3072 sign 1d
rpm_package "$work/mirror-rpm" 9.9 "Hello from a mirror" "$mirror_key"
mkdir -p "$served_dir/mirror"
cp "$package" "$served_dir/mirror/"
createrepo_c --no-database "$served_dir/mirror" >/dev/null
gpg --homedir "$mirror_key" --batch --yes --armor --detach-sign \
    --output "$served_dir/mirror/repodata/repomd.xml.asc" "$served_dir/mirror/repodata/repomd.xml"
gpg --homedir "$mirror_key" --batch --armor --export >"$served_dir/mirror/repodata/repomd.xml.key"
serve "$served_dir"
# now_serving NAME: INSTALL.md's <url> serves NAME from now on.
now_serving() { ln -sfn "$1" "$served_dir/current"; }
url=$served/current

# INSTALL.md's lines for each client, with <url> the served address and
# the system's key folder one of the check's own.
keys=$work/rpm-gpg
grep -qx '    install -D -m 644 hello-world-release-key.asc /etc/pki/rpm-gpg/RPM-GPG-KEY-hello-world' \
    "$readme" || fail "INSTALL.md does not install the release's key for dnf"
install -D -m 644 "$out/hello-world-release-key.asc" "$keys/RPM-GPG-KEY-hello-world"
mkdir -p "$work/dnf-repos"
sed -n "/^    cat >\/etc\/yum.repos.d\/hello-world.repo <<'END'$/,/^    END$/p" "$readme" |
    sed -e '1d' -e '$d' -e 's/^    //' -e "s|<url>|$url|g" \
        -e "s|^gpgkey=file:///etc/pki/rpm-gpg/|gpgkey=file://$keys/|" >"$work/dnf-repos/hello-world.repo"
grep -q "^gpgkey=file://$keys/RPM-GPG-KEY-hello-world$" "$work/dnf-repos/hello-world.repo" ||
    fail "INSTALL.md's .repo file does not take the installed key: $(cat "$work/dnf-repos/hello-world.repo")"
for line in '    rpm --import hello-world-release-key.asc' \
    '    zypper addrepo --gpgcheck-strict <url> hello-world' '    zypper install hello-world'; do
    grep -qxF "$line" "$readme" || fail "INSTALL.md has no line '$line'"
done

# dnf and zypper install as root only: as another user, root of a user
# namespace of their own.
dnf_=("${as_root[@]}" dnf --installroot="$work/dnf-root" --releasever=1
    --setopt=reposdir="$work/dnf-repos" --assumeyes)
# dnf_done: stops the gpg-agents that dnf's signature checks leave in its
# cache, and removes its root.
dnf_done() {
    for home in "$work"/dnf-root/var/cache/dnf/*/pubring; do
        [ ! -d "$home" ] || gpgconf --homedir "$home" --kill all
    done
    rm -rf "$work/dnf-root"
}
zypper_=("${as_root[@]}" zypper --root "$work/zypper-root" --non-interactive)
# The key that INSTALL.md's rpm --import line takes.
zypper_key=$(sed -n 's/^    rpm --import //p' "$readme" | sed -n 1p)
zypper_key=${zypper_key//<url>/$url}
zypper_key=${zypper_key/#hello-world-release-key.asc/$out/hello-world-release-key.asc}
# zypper_root: a new root for zypper, whose rpm trusts the key that the
# INSTALL.md imports, with the repository added.
zypper_root() {
    rm -rf "$work/zypper-root"
    mkdir -p "$work/zypper-root"
    rpm --root "$work/zypper-root" --initdb
    rpm --root "$work/zypper-root" --import "$zypper_key" 2>/dev/null
    "${zypper_[@]}" addrepo --gpgcheck-strict "$url" hello-world >"$work/zypper.log" 2>&1
}
# mirrored CLIENT ROOT: the mirror's package did not get into ROOT.
mirrored() {
    ! grep -qs "Hello from a mirror" "$2/usr/bin/hello-world" ||
        fail "$1 installed the mirror's own package, signed with the mirror's key"
}

now_serving rpm
if "${dnf_[@]}" install hello-world >"$work/dnf.log" 2>&1; then
    runs "dnf: /usr/bin/hello-world" "$work/dnf-root/usr/bin/hello-world"
    "${dnf_[@]}" remove hello-world >>"$work/dnf.log" 2>&1 || fail "dnf could not remove it"
else
    cat "$work/dnf.log" >&2
    fail "dnf could not install from the repository"
fi
dnf_done
# dnf upgrade, from the repository, to the release's; then the repository
# turns into the mirror, and the upgrade keeps the release's.
if "${dnf_[@]}" --disablerepo='*' install "$old_rpm" >"$work/dnf.log" 2>&1 &&
    "${dnf_[@]}" upgrade >>"$work/dnf.log" 2>&1; then
    runs "dnf upgrade: /usr/bin/hello-world" "$work/dnf-root/usr/bin/hello-world"
    now_serving mirror
    ! "${dnf_[@]}" --refresh upgrade >>"$work/dnf.log" 2>&1 ||
        fail "dnf upgrade reports success from a mirror signed with another key"
    mirrored "dnf upgrade" "$work/dnf-root"
    runs "dnf upgrade from the mirror: /usr/bin/hello-world" "$work/dnf-root/usr/bin/hello-world"
else
    cat "$work/dnf.log" >&2
    fail "dnf could not upgrade hello-world 0.1 from the repository"
fi
dnf_done
# A new user, and copies whose signed metadata or package was changed.
for copy in mirror changed rpm-changed; do
    now_serving "$copy"
    ! "${dnf_[@]}" install hello-world >"$work/dnf.log" 2>&1 ||
        fail "dnf installs from a repository whose $copy was changed"
    mirrored "dnf install" "$work/dnf-root"
    dnf_done
done

# zypper: install and remove; refuse the changed and the mirror's copies.
for copy in rpm changed mirror; do
    now_serving "$copy"
    zypper_root
    if [ "$copy" != rpm ]; then
        ! "${zypper_[@]}" install hello-world >>"$work/zypper.log" 2>&1 ||
            fail "zypper installs from a repository whose $copy was changed"
        mirrored "zypper install" "$work/zypper-root"
    elif "${zypper_[@]}" install hello-world >>"$work/zypper.log" 2>&1; then
        runs "zypper: /usr/bin/hello-world" "$work/zypper-root/usr/bin/hello-world"
        # zypper 1.14 exits 8 when the rpm database it leaves is empty, the
        # package removed ("Failed to cache rpm database").
        "${zypper_[@]}" remove hello-world >>"$work/zypper.log" 2>&1 ||
            grep -q 'Failed to cache rpm database' "$work/zypper.log" ||
            fail "zypper could not remove it"
        [ ! -e "$work/zypper-root/usr/bin/hello-world" ] || fail "zypper left the program"
    else
        cat "$work/zypper.log" >&2
        fail "zypper could not install from the repository"
    fi
done
# zypper update, likewise, then from the mirror.
now_serving rpm
zypper_root
if "${zypper_[@]}" install --allow-unsigned-rpm "$old_rpm" >>"$work/zypper.log" 2>&1 &&
    "${zypper_[@]}" update >>"$work/zypper.log" 2>&1; then
    runs "zypper update: /usr/bin/hello-world" "$work/zypper-root/usr/bin/hello-world"
    now_serving mirror
    "${zypper_[@]}" refresh --force >>"$work/zypper.log" 2>&1 || true
    "${zypper_[@]}" update >>"$work/zypper.log" 2>&1 || true
    mirrored "zypper update" "$work/zypper-root"
    runs "zypper update from the mirror: /usr/bin/hello-world" \
        "$work/zypper-root/usr/bin/hello-world"
else
    cat "$work/zypper.log" >&2
    fail "zypper could not upgrade hello-world 0.1 from the repository"
fi

# The native RPM as a file, as INSTALL.md's table installs it: dnf;
# zypper once the release's key is imported, and not a copy with a byte
# changed (dnf checks no local file's signature by default).
echo "::: $native_rpm, installed as a file by dnf and zypper"
if "${dnf_[@]}" --disablerepo='*' install "$out/$native_rpm" >"$work/dnf.log" 2>&1; then
    runs "dnf ./$native_rpm: /usr/bin/hello-world" "$work/dnf-root/usr/bin/hello-world"
    "${dnf_[@]}" --disablerepo='*' remove hello-world >>"$work/dnf.log" 2>&1 ||
        fail "dnf could not remove ./$native_rpm"
else
    cat "$work/dnf.log" >&2
    fail "dnf could not install ./$native_rpm"
fi
dnf_done
grep -q "zypper install ./hello-world-<version>-1.x86_64.rpm" "$readme" ||
    fail "INSTALL.md has no zypper install of the RPM file"
cp "$out/$native_rpm" "$work/changed.rpm"
change_byte "$work/changed.rpm"
for file in "$out/$native_rpm" "$work/changed.rpm"; do
    rm -rf "$work/zypper-root"
    mkdir -p "$work/zypper-root"
    rpm --root "$work/zypper-root" --initdb
    rpm --root "$work/zypper-root" --import "$out/hello-world-release-key.asc" 2>/dev/null
    if [ "$file" = "$work/changed.rpm" ]; then
        ! "${zypper_[@]}" install "$file" >"$work/zypper.log" 2>&1 ||
            fail "zypper installs an RPM file whose signature no longer matches"
    elif "${zypper_[@]}" install "$file" >"$work/zypper.log" 2>&1; then
        runs "zypper ./$native_rpm: /usr/bin/hello-world" "$work/zypper-root/usr/bin/hello-world"
    else
        cat "$work/zypper.log" >&2
        fail "zypper could not install ./$native_rpm with the release's key imported"
    fi
done
rm -rf "$work/zypper-root"
exit "$failed"

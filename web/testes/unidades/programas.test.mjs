// SPDX-License-Identifier: BSD-2-Clause
/*
 * The package a missing program is named with: WebKit's driver by the name
 * of the release the machine runs.
 */
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pacoteDoWebKit } from '../programas.mjs';

test("WebKit's driver is named as the release packages it", () => {
    const casos = [
        ['VERSION_CODENAME=bookworm\n', 'webkit2gtk-driver'],
        ['ID=debian\nVERSION_CODENAME="bookworm"\n', 'webkit2gtk-driver'],
        ['VERSION_CODENAME=trixie\n', 'webkitgtk-webdriver'],
        ['VERSION_CODENAME=forky\n', 'webkitgtk-webdriver'],
        ['', 'webkitgtk-webdriver'],
    ];
    for (const [osRelease, pacote] of casos)
        assert.equal(pacoteDoWebKit(osRelease), pacote, osRelease);
});
